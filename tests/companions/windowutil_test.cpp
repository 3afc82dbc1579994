/*
 * Tests for the window helpers. SetWindowAlpha clamps the caller's alpha into 0..255, sets the
 * window's opacity and top-most flag, and keeps the window's place and its native window.
 * SetFormIcon picks an icon from a file and index, or else falls back to the program's own file or
 * the application's icon. Other tests cover taskbarHeightTwips, the heap trim, and the boss-key
 * toggle ShowHideMain, which hides and brings back the main window, its tray icon and the mini
 * window. Each fixture saves the globals it changes and restores them in TearDown, so no test
 * leaks state into the next.
 */
#include "common/windowutil.h"

#include "platform/forms.h"
#include "platform/memory.h"
#include "platform/programicon.h"
#include "platform/screen.h"
#include "platform/tray.h"
#include "state/usersettings.h"
#include "tests/companions/icons.h"
#include "tests/support/programfolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using platform::FakeTrayIcon;
using platform::TrayCommand;

namespace {

// One 16x16 pixmap of a single colour, so that iconColour can tell which of several possible
// sources an icon came from.
QIcon plainIcon(QColor colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

TEST(SetWindowAlpha, ClampsTheCallersValueAndSetsThatOpacity) {
    // Each case pairs the caller's value with what the variable must hold afterwards; values past
    // either end pin to 0 or 255, e.g. -5 gives 0 and 300 gives 255.
    const struct {
        int given;
        int kept;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {128, 128}, {229, 229}, {255, 255}, {256, 255}, {300, 255}};
    for (const auto& c : cases) {
        QWidget window;
        int alpha = c.given;
        SetWindowAlpha(&window, alpha, false);
        EXPECT_EQ(alpha, c.kept) << c.given;
        // Opacity is a double in 0..1, so scaling by 255 and rounding recovers the level; 128 sets
        // roughly 0.502, which comes back as 128.
        EXPECT_EQ(qRound(window.windowOpacity() * 255), c.kept) << c.given;
    }
    // With a null window, only the clamping of the caller's variable is observable.
    int alpha = -20;
    SetWindowAlpha(nullptr, alpha, true);
    EXPECT_EQ(alpha, 0) << "the caller's value is clamped even without a window";
}

TEST(SetWindowAlpha, EveryAlphaComesBackAsItself) {
    QWidget window;
    // Checking all 256 levels shows that no two levels collapse to the same opacity; ASSERT stops
    // at the first mismatch instead of reporting a long run of failures.
    for (int level = 0; level <= 255; ++level) {
        int alpha = level;
        SetWindowAlpha(&window, alpha, false);
        ASSERT_EQ(qRound(window.windowOpacity() * 255), level);
    }
}

TEST(SetWindowAlpha, TopMostNeitherMovesNorSizesTheWindow) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    // The geometry is read after show() so that it is the placed geometry each later call must
    // leave unchanged.
    const QRect place = window.geometry();
    int alpha = 200;

    SetWindowAlpha(&window, alpha, true);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), place);

    SetWindowAlpha(&window, alpha, false);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), place);

    // Setting the top-most flag on a hidden window must not show it as a side effect.
    window.hide();
    SetWindowAlpha(&window, alpha, true);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.isVisible()) << "a hidden window stays hidden";
}

// A re-made native window loses what the window manager knew of it (its taskbar state).
TEST(SetWindowAlpha, TopMostKeepsTheSameNativeWindow) {
    QWidget window;
    window.show();
    // The handle is taken once while shown; each flag change below must return the same one.
    const WId native = window.winId();
    int alpha = 255;
    for (const bool topMost : {true, false, true}) {
        SetWindowAlpha(&window, alpha, topMost);
        EXPECT_EQ(window.winId(), native) << "top-most " << topMost;
        EXPECT_EQ(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), topMost);
    }
}

TEST(CalcAlpha, TransparencyLevelsRoundHalvesToEven) {
    const int16_t saved = TransLevel;
    const struct {
        int16_t level;
        int32_t alpha;
    } cases[] = {{0, 255}, {1, 229}, {2, 204}, {3, 179}, {5, 127}, {7, 77}, {9, 25}};
    for (const auto& c : cases) {
        TransLevel = c.level;
        // AlphaValue is set to -1 first, so a value left over from an earlier case cannot pass for
        // a fresh result.
        AlphaValue = -1;
        CalcAlpha();
        EXPECT_EQ(AlphaValue, c.alpha) << c.level;
    }
    // TransLevel is a shared global; it is restored so that later tests see the level they started
    // with.
    TransLevel = saved;
}

// The application icon is swapped for a plain yellow one, so any fallback to it shows as yellow;
// TearDown puts the saved icon back before the folder fixture cleans up.
class FormIcon : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        m_savedAppIcon = QApplication::windowIcon();
        QApplication::setWindowIcon(plainIcon(Qt::yellow));
    }
    void TearDown() override {
        QApplication::setWindowIcon(m_savedAppIcon);
        ProgramFolderTest::TearDown();
    }

    // This is a file in the test's program folder named like the running executable, the path
    // SetFormIcon writes back when the given path cannot be used.
    [[nodiscard]] QString ownExecutable() const {
        return file(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }

    QIcon m_savedAppIcon;
};

TEST_F(FormIcon, FileNamingNoFileBecomesTheProgramsOwnAndItsIcon) {
    QDir(m_dir.path()).mkdir("folder");
    const QImage programs = platform::programIcon().pixmap(16, 16).toImage();
    // An empty path, a missing file and a directory all count as no file; each is replaced by the
    // program's own file, and the icon is compared pixel by pixel with programIcon at 16 pixels.
    for (const QString& given : {QString(), file("missing.ico"), file("folder")}) {
        QWidget window;
        QString path = given;
        SetFormIcon(&window, path, 0);
        EXPECT_EQ(path, ownExecutable()) << given.toStdString();
        EXPECT_EQ(window.windowIcon().pixmap(16, 16).toImage(), programs) << given.toStdString();
    }
    QWidget window;
    QString path;
    // Index 1 of the program's own file yields the yellow application icon, because that file
    // holds only index 0.
    SetFormIcon(&window, path, 1);
    EXPECT_EQ(iconColour(window.windowIcon(), 16), QColor(Qt::yellow)) << "the program's file holds one icon";
}

TEST(ProgramIcon, EverySizeIsACoinWithItsLine) {
    const QIcon icon = platform::programIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 24, 32, 48, 256}) {
        ASSERT_TRUE(sizes.contains(QSize(side, side))) << side << " pixels drawn for their size";
        const QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(side, side));
        // Pixel (0,0) must be fully transparent at every size.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << side << ": a round coin leaves the corners clear";
        int gold = 0;
        int red = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Only nearly opaque pixels (alpha 250 or more) are counted, so soft edges fall
                // into neither colour band.
                if (c.alpha() < 250)
                    continue;
                gold += c.red() > 180 && c.green() > 120 && c.blue() < 110;
                red += c.red() > 170 && c.green() < 70 && c.blue() < 70;
            }
        // For example, at 16 pixels more than 64 pixels must be gold and more than 16 red.
        EXPECT_GT(gold, side * side / 4) << side;
        EXPECT_GT(red, side) << side << ": the quote line";
    }
}

// The content decides, not the extension: ico.dat is an icon file, and notes.txt falls back to
// yellow. Unlike a missing file, the given path is kept in every case.
TEST_F(FormIcon, IconFileGivesItsIconAndKeepsItsName) {
    write("ico.dat", iconFile({{16, Qt::green}, {32, Qt::red}}));
    write(".hidden.ico", iconFile({{16, Qt::blue}}));
    write("notes.txt", "plain text");
    const struct {
        QString name;
        int index;
        QColor colour; // at 16 pixels
    } cases[] = {
        {"ico.dat", 0, Qt::green},
        {".hidden.ico", 0, Qt::blue},   // hidden files count
        {"ico.dat", 1, Qt::yellow},     // a file holds one icon
        {"notes.txt", 0, Qt::yellow},   // not a picture: the application's icon
    };
    for (const auto& c : cases) {
        QWidget window;
        QString path = file(c.name);
        SetFormIcon(&window, path, c.index);
        EXPECT_EQ(path, file(c.name));
        EXPECT_EQ(iconColour(window.windowIcon(), 16), c.colour) << c.name.toStdString() << c.index;
    }
}

// The result is the strip between the work area's bottom and the screen's bottom, in pixels times
// twips per pixel. Examples: 40*15=600 and 30*12=360; the offset screen loses 32 px, 32*15=480;
// top and bottom panels still count the bottom's 30 px, 30*15=450.
TEST(TaskbarHeight, OnlyAStripAtTheBottomCounts) {
    const struct {
        QRect screen;
        QRect workArea;
        int twips;
        int height;
    } cases[] = {
        {{0, 0, 1280, 800}, {0, 0, 1280, 760}, 15, 600},        // 40 pixels at the bottom
        {{0, 0, 1280, 800}, {0, 40, 1280, 760}, 15, 0},         // at the top
        {{0, 0, 1280, 800}, {60, 0, 1220, 800}, 15, 0},         // at the left
        {{0, 0, 1280, 800}, {0, 0, 1220, 800}, 15, 0},          // at the right
        {{0, 0, 1280, 800}, {0, 0, 1280, 800}, 15, 0},          // none
        {{0, 0, 1280, 800}, {0, 0, 1280, 770}, 12, 360},        // other twips per pixel
        {{1920, 200, 1280, 800}, {1920, 200, 1280, 768}, 15, 480}, // a screen not at the origin
        {{0, 0, 1280, 800}, {0, 30, 1280, 740}, 15, 450},       // panels at top and bottom
    };
    for (const auto& c : cases)
        EXPECT_EQ(taskbarHeightTwips(c.screen, c.workArea, c.twips), c.height)
            << c.workArea.y() << "," << c.workArea.height();
}

// g++ marks an address-sanitizer build with __SANITIZE_ADDRESS__; clang 14 does not, and only answers
// __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define BRELTO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELTO_ADDRESS_SANITIZER 1
#endif
#endif

TEST(FreeMemory, FreedHeapPagesGoBackToTheSystem) {
#ifdef BRELTO_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer owns the heap: there is nothing for a trim to return";
#endif
    // Many small blocks freed behind one that stays: only a trim returns their pages.
    std::vector<void*> blocks;
    // The 20000 blocks of 1000 bytes make about 20 MB. The keeper is allocated after them and
    // stays in use, so freeing the blocks alone cannot shrink the heap from its top.
    for (int i = 0; i < 20000; ++i)
        blocks.push_back(std::malloc(1000));
    void* keeper = std::malloc(1000);
    for (void* b : blocks)
        std::free(b);
    EXPECT_TRUE(platform::trimMemory());
    std::free(keeper);
    // No result is checked; the call only has to return.
    FreeMemory(); // errors or not, it never fails towards the caller
}

namespace {

class MainWindow : public platform::Form {};

// Quitting is made a no-op and the tray is a fake that records each command. The mini window's
// show/hide requests are appended to m_mini, ShowMini is forced on, and a titled main window with
// a magenta icon is registered as the main form.
class BossKey : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        platform::setQuitHandler([] {});
        platform::setTrayIcon(&m_tray);
        setMiniShowHide([this](bool show) { m_mini.append(show); });
        m_savedShowMini = ShowMini;
        ShowMini = true;
        m_main = new MainWindow;
        m_main->setWindowTitle("Quillor");
        m_main->setWindowIcon(plainIcon(Qt::magenta));
        platform::setMainForm(m_main, {});
    }
    void TearDown() override {
        // The main form is unregistered before it is unloaded, the reverse of SetUp.
        platform::setMainForm(nullptr, {});
        m_main->unload();
        // Deferred deletes are flushed so the unloaded window is destroyed within this test and
        // not carried into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShowMini = m_savedShowMini;
        setMiniShowHide(nullptr);
        platform::setTrayIcon(nullptr);
        platform::setQuitHandler(nullptr);
        ProgramFolderTest::TearDown();
    }

    // Starts as the main window's start-up leaves things: shown, with the tray icon.
    void startShown() {
        m_main->show();
        addProgramTrayIcon(nullptr);
        // The start-up Add is forgotten, so the tests count only the calls the toggles make.
        m_tray.calls.clear();
    }

    FakeTrayIcon m_tray;
    QList<bool> m_mini;
    MainWindow* m_main = nullptr;
    bool m_savedShowMini = false;
};

} // namespace

TEST_F(BossKey, ThreePressesHideShowAndHideTheProgram) {
    startShown();

    ShowHideMain();
    EXPECT_FALSE(m_main->isVisible());
    EXPECT_FALSE(m_tray.isShown());
    ASSERT_EQ(m_tray.calls.size(), 1);
    EXPECT_EQ(m_tray.calls[0].command, TrayCommand::Delete);
    EXPECT_TRUE(m_tray.calls[0].taken);

    // The caption changes while hidden, and includes non-Latin text, to show that the tray tip is
    // read when the icon is re-added, not when it was deleted.
    m_main->setWindowTitle(QString::fromUtf16(u"Quillor - 黄金"));
    ShowHideMain();
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_TRUE(m_tray.isShown());
    ASSERT_EQ(m_tray.calls.size(), 2);
    EXPECT_EQ(m_tray.calls[1].command, TrayCommand::Add);
    EXPECT_EQ(m_tray.shownTip, QString::fromUtf16(u"Quillor - 黄金")) << "the caption of the moment";
    EXPECT_EQ(iconColour(m_tray.shownIcon, 16), QColor(Qt::magenta)) << "no ico.dat: the window's icon";

    ShowHideMain();
    EXPECT_FALSE(m_main->isVisible());
    EXPECT_FALSE(m_tray.isShown());
    EXPECT_EQ(m_tray.calls.size(), 3);

    EXPECT_EQ(m_mini, (QList<bool>{false, true, false}));
}

// The program's other windows go with the main window and come back where they were (the owned
// ones by following their owner, the free ones by the key); a window that was hidden stays
// hidden, and a modal one is left alone.
TEST_F(BossKey, HidesEveryShownWindowAndBringsBackThoseOnly) {
    startShown();
    auto* owned = new platform::Form;
    owned->resize(200, 100);
    owned->move(300, 200);
    owned->showForm(m_main);
    auto* free = new platform::Form;
    free->move(40, 50);
    free->showForm();
    auto* hidden = new platform::Form;
    // The owned window's place is read after showForm, once it has its shown position.
    const QPoint ownedAt = owned->pos();

    ShowHideMain();
    // Owned windows follow once the main window's change is through.
    QCoreApplication::processEvents();
    EXPECT_FALSE(owned->isVisible());
    EXPECT_FALSE(free->isVisible());
    ShowHideMain();
    QCoreApplication::processEvents();
    EXPECT_TRUE(owned->isVisible());
    EXPECT_TRUE(free->isVisible());
    // A window that was never shown must not be brought back by the toggle.
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(owned->pos(), ownedAt);
    EXPECT_EQ(free->pos(), QPoint(40, 50));

    free->unload();
    // The free window is gone; the never-shown one is now made application-modal and shown, so the
    // next toggle meets a modal window.
    hidden->setWindowModality(Qt::ApplicationModal);
    hidden->show();
    ShowHideMain();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hidden->isVisible()) << "a modal window waits for its answer in sight";
    EXPECT_FALSE(owned->isVisible());
    ShowHideMain();
    QCoreApplication::processEvents();
    EXPECT_TRUE(owned->isVisible());
    owned->unload();
    hidden->unload();
    // Flushes the deferred deletes of the unloaded windows before TearDown unloads the main one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ico.dat is rewritten from red to blue while the program is hidden; the next re-add must show
// blue on both the tray and the window.
TEST_F(BossKey, ReAddingReadsIcoDatAfresh) {
    write("ico.dat", iconFile({{16, Qt::red}}));
    startShown();
    ShowHideMain();
    ShowHideMain();
    EXPECT_EQ(iconColour(m_tray.shownIcon, 16), QColor(Qt::red));
    EXPECT_EQ(iconColour(m_main->windowIcon(), 16), QColor(Qt::red)) << "the window takes the file's icon too";

    ShowHideMain();
    write("ico.dat", iconFile({{16, Qt::blue}}));
    ShowHideMain();
    EXPECT_TRUE(m_tray.isShown());
    EXPECT_EQ(iconColour(m_tray.shownIcon, 16), QColor(Qt::blue));
    EXPECT_EQ(iconColour(m_main->windowIcon(), 16), QColor(Qt::blue));
}

TEST_F(BossKey, MinimisedMainWindowComesBackNormalWithoutTouchingTheTray) {
    startShown();
    m_main->showMinimized();
    ASSERT_TRUE(m_main->isMinimized());
    // What the main window's minimise handler records; this stand-in has none.
    ASSERT_TRUE(platform::sendMainAway(platform::MainPlace::OnTaskbar));

    ShowHideMain();
    EXPECT_FALSE(m_main->isMinimized());
    EXPECT_EQ(m_main->windowState(), Qt::WindowNoState);
    EXPECT_TRUE(m_main->isVisible());
    // Restoring from the taskbar makes no tray call at all; the mini window gets a single show
    // request.
    EXPECT_TRUE(m_tray.calls.isEmpty());
    EXPECT_EQ(m_mini, QList<bool>{true});
}

TEST_F(BossKey, MiniWindowIsLeftAloneWhenNotInUse) {
    // With ShowMini off, the recorded mini callback must never be called.
    ShowMini = false;
    startShown();
    ShowHideMain();
    ShowHideMain();
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_TRUE(m_mini.isEmpty());
}

TEST_F(BossKey, BeforeTheMiniWindowExistsTheToggleStillWorks) {
    // With no mini callback set, the toggle still hides and shows the main window.
    setMiniShowHide(nullptr);
    startShown();
    ShowHideMain();
    EXPECT_FALSE(m_main->isVisible());
    ShowHideMain();
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_TRUE(m_mini.isEmpty());
}

TEST_F(BossKey, WithoutAMainWindowNothingHappens) {
    // With no main form registered, neither the toggle nor addProgramTrayIcon touches the tray or
    // the mini window, and the unregistered window stays hidden.
    platform::setMainForm(nullptr, {});
    ShowHideMain();
    addProgramTrayIcon(nullptr);
    EXPECT_TRUE(m_tray.calls.isEmpty());
    EXPECT_TRUE(m_mini.isEmpty());
    EXPECT_FALSE(m_main->isVisible());
}
