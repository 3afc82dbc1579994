/*
 * Exercises the form layer through its public calls: one global form per class made on first use,
 * the load-order list, the unload question, the program's end at the last unload, modal shows that
 * run a nested loop, key forwarding to the main window, and how owned windows are placed and
 * follow their owner. The Forms fixture swaps the quit handler for a counter before each test.
 * After it, the fixture lets stubborn forms go, unloads all forms and runs the pending deletes, so
 * forms loaded by one test do not carry into the next. An unload hides and forgets a form but
 * defers its deletion; deleteUnloadedForms runs those deletes so a QPointer can be checked for
 * null. The geometry and rule functions are checked from tables, with no window shown.
 */
#include "platform/forms.h"

#include "platform/eventwait.h"
#include "platform/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// Counts its constructions in a static that SetUp sets back to zero, so a test can tell whether a
// call built a new instance or returned the existing one.
class PlainForm : public Form {
public:
    PlainForm() { ++constructed; }
    static inline int constructed = 0;
};

// A second form class with nothing of its own, used where a test needs a global form distinct from
// PlainForm's.
class OtherForm : public Form {};

// A form that counts the keys that reach it.
class KeyForm : public Form {
public:
    // Incremented by every key press delivered to this widget; a box in front that kept the keys
    // would leave it at zero.
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Load code that reaches its own form through the accessor, as the main window's start-up does.
class SelfReferringForm : public Form {
public:
    // Static, so the test clears it before loading; formLoad stores the address the accessor
    // returned there.
    static inline Form* seenDuringLoad = nullptr;

protected:
    // Calls the accessor from inside its own load; the test expects the same object and a single
    // loaded form, so the accessor must already know the instance while its load code runs rather
    // than build another.
    void formLoad() override { seenDuringLoad = &form<SelfReferringForm>(); }
};

// Refuses every unload until allowUnload is set, and counts each time it was asked, whether by
// unload, by close or by its owner's unload.
class StubbornForm : public Form {
public:
    bool allowUnload = false;
    int asked = 0;

protected:
    bool queryUnload() override {
        ++asked;
        return allowUnload;
    }
};

// Delivers the pending DeferredDelete events of every object without running an event loop, which
// is when unloaded forms are actually destroyed in these tests.
void deleteUnloadedForms() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class Forms : public ::testing::Test {
protected:
    void SetUp() override {
        // The last form unloading would otherwise end the test program; here it only increments
        // m_quits, and tests that want the real end set the handler back to null.
        setQuitHandler([this] { ++m_quits; });
        PlainForm::constructed = 0;
    }
    void TearDown() override {
        // A StubbornForm left loaded would refuse unloadAll, so each one is allowed to go first.
        for (Form* f : loadedForms()) {
            if (auto* stubborn = dynamic_cast<StubbornForm*>(f))
                stubborn->allowUnload = true;
        }
        unloadAll();
        // Without this, the forms unloaded just now would still exist when the next test starts.
        deleteUnloadedForms();
        setQuitHandler(nullptr);
    }
    int m_quits = 0;
};

} // namespace

TEST_F(Forms, GlobalFormIsCreatedOnFirstUseAndKeptUntilUnloaded) {
    EXPECT_FALSE(isLoaded<PlainForm>());
    // isLoaded must only look the instance up: constructed staying at 0 shows no form was built.
    EXPECT_EQ(PlainForm::constructed, 0) << "asking whether a form is loaded must not load it";

    PlainForm& first = form<PlainForm>();
    EXPECT_TRUE(isLoaded<PlainForm>());
    EXPECT_TRUE(first.isLoaded());
    // A second use hands back the same object rather than loading another.
    EXPECT_EQ(&form<PlainForm>(), &first);
    EXPECT_EQ(PlainForm::constructed, 1);
    EXPECT_FALSE(isLoaded<OtherForm>()) << "each form class has its own instance";

    // The QPointer goes null only when the form is destroyed, so it tells an unloaded form apart
    // from a deleted one.
    QPointer<PlainForm> watch(&first);
    EXPECT_TRUE(unload<PlainForm>());
    EXPECT_FALSE(isLoaded<PlainForm>());
    EXPECT_FALSE(watch->isLoaded());
    EXPECT_TRUE(watch->isHidden());
    // The form still exists right after unload because its deletion is posted; only
    // deleteUnloadedForms runs it.
    ASSERT_FALSE(watch.isNull()) << "deletion waits for the event loop, so a form may unload itself";
    deleteUnloadedForms();
    EXPECT_TRUE(watch.isNull()) << "an unloaded form is deleted";

    // After an unload the accessor builds a fresh instance, taking the count from 1 to 2.
    PlainForm& second = form<PlainForm>();
    EXPECT_EQ(PlainForm::constructed, 2) << "use after an unload loads a new instance";
    EXPECT_TRUE(second.isLoaded());
}

TEST_F(Forms, LoadCodeReachesTheNewFormThroughItsAccessor) {
    SelfReferringForm::seenDuringLoad = nullptr;
    SelfReferringForm& f = form<SelfReferringForm>();
    EXPECT_EQ(SelfReferringForm::seenDuringLoad, &f);
    // Exactly one entry shows the self-reference from load code did not load a duplicate.
    EXPECT_EQ(loadedForms().count(), 1);
}

// Forms made with new register themselves when constructed, and the global form takes its place by
// when it was made, giving the order a, global, b.
TEST_F(Forms, FormsMadeWithNewAreLoadedInLoadOrder) {
    auto* a = new PlainForm;
    Form& global = form<OtherForm>();
    auto* b = new PlainForm;
    EXPECT_EQ(loadedForms(), (QList<Form*>{a, &global, b}));
    EXPECT_FALSE(isLoaded<PlainForm>()) << "instances made with new are not the global one";

    // Unloading removes only that entry and leaves the others in their order.
    b->unload();
    EXPECT_EQ(loadedForms(), (QList<Form*>{a, &global}));
}

TEST_F(Forms, RefusedUnloadKeepsTheFormThroughEitherWay) {
    StubbornForm& f = form<StubbornForm>();
    f.show();
    // Both the program's unload and the window's close go through queryUnload; refused, each
    // returns false, the form stays loaded and visible, and asked reaches 2.
    EXPECT_FALSE(f.unload());
    EXPECT_FALSE(f.close()) << "the user's close asks the same question";
    EXPECT_EQ(f.asked, 2);
    EXPECT_TRUE(isLoaded<StubbornForm>());
    EXPECT_TRUE(f.isVisible());

    // Once allowed, the same close unloads the global form, so isLoaded turns false.
    f.allowUnload = true;
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(isLoaded<StubbornForm>());
}

// A close on a loaded form unloads it; after the deferred delete runs the QPointer is null.
TEST_F(Forms, ClosingTheWindowUnloadsAndDeletes) {
    QPointer<PlainForm> f(&form<PlainForm>());
    f->show();
    EXPECT_TRUE(f->close());
    EXPECT_FALSE(isLoaded<PlainForm>());
    deleteUnloadedForms();
    EXPECT_TRUE(f.isNull());
}

TEST_F(Forms, OwnedFormsUnloadWithTheirOwnerEvenWhenTheyWouldRefuse) {
    Form& owner = form<OtherForm>();
    owner.show();
    auto* owned = new StubbornForm;
    // Shown with an owner, the form is reparented to it yet remains a top-level window of its own,
    // and a modeless show returns with it visible.
    owned->showForm(&owner);
    EXPECT_EQ(owned->parentWidget(), &owner);
    EXPECT_TRUE(owned->isWindow()) << "an owned form is a window of its own";
    EXPECT_TRUE(owned->isVisible()) << "a modeless show returns with the form shown";
    auto* free = new PlainForm;
    free->showForm(nullptr);

    QPointer<StubbornForm> watchOwned(owned);
    // The owner's unload asks the owned form (asked becomes 1) and unloads it although its
    // queryUnload says no; the free form is untouched and is then the only one loaded.
    owner.unload();
    ASSERT_FALSE(watchOwned.isNull());
    EXPECT_EQ(watchOwned->asked, 1) << "the owned form hears of its unload";
    EXPECT_FALSE(watchOwned->isLoaded());
    EXPECT_EQ(loadedForms(), QList<Form*>{free});
    deleteUnloadedForms();
    EXPECT_TRUE(watchOwned.isNull());
}

TEST_F(Forms, DeletingAFormDirectlyForgetsIt) {
    auto* f = new PlainForm;
    Form& kept = form<OtherForm>();
    // A plain delete, with no unload, still takes the form out of the list, leaving only the
    // global one.
    delete f;
    EXPECT_EQ(loadedForms(), QList<Form*>{&kept});
}

TEST_F(Forms, UnloadAllGoesFromTheLatestAndSkipsTheKeptOnes) {
    std::vector<int> order;
    // Appends its id each time it is asked to unload and always agrees.
    struct Recording : Form {
        Recording(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
        bool queryUnload() override {
            m_log.push_back(m_id);
            return true;
        }
        std::vector<int>& m_log;
        int m_id;
    };
    auto* one = new Recording(order, 1);
    auto* two = new Recording(order, 2);
    auto* three = new Recording(order, 3);
    // The predicate keeps two; the others are asked from the newest made back, so the log reads 3
    // then 1.
    unloadAll([two](Form* f) { return f == two; });
    EXPECT_EQ(order, (std::vector<int>{3, 1}));
    EXPECT_EQ(loadedForms(), QList<Form*>{two});
    EXPECT_FALSE(one->isLoaded());
    EXPECT_FALSE(three->isLoaded());
    // One form is still loaded, so the end has not come yet.
    EXPECT_EQ(m_quits, 0);
    // The kept form can still be unloaded on its own, which appends 2 to the log.
    two->unload();
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
}

TEST_F(Forms, TheLastUnloadEndsTheProgramAndNoEarlierOne) {
    struct Step {
        const char* what;
        std::function<void()> act;
        int quitsAfter;
    };
    auto* login = new PlainForm;
    Form& main = form<OtherForm>();
    auto* refusing = new StubbornForm;
    // Steps run in order on shared forms: quits stay at 0 through a refused unload and while any
    // form is loaded, reach 1 at the last unload, and a form loaded afterwards does not call the
    // handler again.
    const Step steps[] = {
        {"unload one of three", [&] { main.unload(); }, 0},
        {"a refused unload", [&] { refusing->unload(); }, 0},
        {"unload the next", [&] { login->unload(); }, 0},
        {"unload the last",
         [&] {
             // Letting it go makes this the unload that leaves no form loaded.
             refusing->allowUnload = true;
             refusing->unload();
         },
         1},
        {"a new form after the end", [] { form<PlainForm>(); }, 1},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(m_quits, s.quitsAfter) << s.what;
    }
}

TEST_F(Forms, TheRealQuitLeavesTheEventLoopWhenTheLastFormUnloads) {
    // The real quit this time: the last unload must make runMainLoop return.
    setQuitHandler(nullptr);
    auto* first = new PlainForm;
    auto* second = new PlainForm;
    first->show();
    second->show();
    QPointer<PlainForm> watchSecond(second);
    // The first form unloads itself from a timer it owns; the second goes 30 ms later through
    // close, and that is the last unload.
    QTimer::singleShot(0, first, [first] { first->unload(); });
    QTimer::singleShot(30, second, [second] { second->close(); });
    // A safety net only: the loop must end by the unload, long before this.
    QTimer safety;
    safety.setSingleShot(true);
    // Code 7 would mean only this net ended the loop, which fails the check for 0.
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    safety.start(5000);

    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_TRUE(loadedForms().isEmpty()) << "the loop ended before the last form unloaded";
    // Nothing here calls deleteUnloadedForms, so the null QPointer shows leaving the loop deleted
    // the unloaded forms.
    EXPECT_TRUE(watchSecond.isNull()) << "leaving the loop deletes what was unloaded";
    EXPECT_FALSE(programEnding()) << "the end is over once the main loop has returned";
}

// The last form unloads while a handler waits in a nested loop (an HTTP request, a pause): the
// wait returns, no wait runs again, and the main loop ends instead of running on.
TEST_F(Forms, TheEndLeavesNestedWaitsAndStartsNoNewOnes) {
    setQuitHandler(nullptr);
    auto* last = new PlainForm;
    last->show();
    QTimer never;
    struct Wait {
        const char* what;
        std::function<void()> wait;
    };
    // Each wait would run for kLongWaitMs; one that returns within half of it has ended early,
    // however busy the machine is.
    constexpr int kLongWaitMs = 10000;
    // Both kinds of wait are tried after the end; each would take kLongWaitMs if it ran its
    // course.
    const Wait waits[] = {
        {"a pause", [] { pauseMs(kLongWaitMs); }},
        {"a wait for a signal", [&never] { (void)waitForSignal(&never, &QTimer::timeout, kLongWaitMs); }},
    };
    qint64 waitedThroughTheEnd = -1;
    std::vector<qint64> waitedAfter;
    bool endingSeen = false;
    // Runs inside the main loop: the pause below is a nested loop that the last form's unload, 20
    // ms in, must cut short.
    QTimer::singleShot(0, [&] {
        QElapsedTimer clock;
        clock.start();
        // The timer has last as its context, so it fires only while last exists.
        QTimer::singleShot(20, last, [last] { last->unload(); });
        pauseMs(kLongWaitMs);
        waitedThroughTheEnd = clock.elapsed();
        // Read right after the cut pause, while this handler still runs inside the main loop, so
        // the program must report that it is ending.
        endingSeen = programEnding();
        for (const Wait& w : waits) {
            clock.restart();
            // Each of these waits must return at once because the program is ending.
            w.wait();
            waitedAfter.push_back(clock.elapsed());
        }
    });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    // 8000 ms is under kLongWaitMs, so a pause that ran its full 10000 ms would be ended by this
    // net first, exiting with 7 and failing the check for 0.
    safety.start(8000);

    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_TRUE(endingSeen);
    EXPECT_GE(waitedThroughTheEnd, 0);
    EXPECT_LT(waitedThroughTheEnd, kLongWaitMs / 2) << "the pause under way ran on after the end";
    ASSERT_EQ(waitedAfter.size(), std::size(waits));
    for (std::size_t i = 0; i < std::size(waits); ++i)
        EXPECT_LT(waitedAfter[i], kLongWaitMs / 2) << waits[i].what << " ran after the end";
    // Once the main loop has returned, the ending state is cleared.
    EXPECT_FALSE(programEnding());
}

namespace {

// In a process of its own (the end cannot be undone): the start window's load closes the last
// form before the main loop has begun, as a refused start-up question does. Exits 0 when the
// program then behaves as ended; any other code names the first thing that went wrong.
[[noreturn]] void endBeforeTheMainLoop() {
    setQuitHandler(nullptr);
    auto* start = new PlainForm;
    start->show();
    // The last form unloads before runMainLoop has ever been called.
    start->unload();
    constexpr int kPauseMs = 10000;
    QElapsedTimer clock;
    clock.start();
    // The pause must return at once since the end has already come; more than half of its 10000 ms
    // means it did not.
    pauseMs(kPauseMs);
    if (clock.elapsed() > kPauseMs / 2)
        std::_Exit(2); // the pause ran its course
    // While ending, the question must come back No without being answered.
    if (messageBox(QStringLiteral("重试?"), QString(), BoxButtons::YesNo, BoxIcon::Question) != BoxAnswer::No)
        std::_Exit(3); // a question asked while ending must not answer Yes
    auto* late = new PlainForm;
    // A form shown while ending must stay hidden.
    late->showForm();
    if (late->isVisible())
        std::_Exit(4); // a window opened while ending
    // Were the loop entered, only this would end it.
    QTimer::singleShot(3000, [] { std::_Exit(5); });
    // _Exit skips the usual flushing of stdio, so output is flushed here first.
    std::fflush(nullptr);
    // runMainLoop must return 0 at once because the end already happened; had it run a loop, the
    // 3000 ms timer would exit with 5 instead.
    std::_Exit(runMainLoop() == 0 ? 0 : 6);
}

} // namespace

TEST(FormsDeathTest, AnEndBeforeTheMainLoopIsNotLost) {
    // The threadsafe style runs the child by starting the test binary again, so the child begins
    // from a program whose end has not yet happened.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code 0 is its own pass; the empty pattern accepts any output.
    EXPECT_EXIT(endBeforeTheMainLoop(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Forms, ModalShowReturnsOnceTheFormIsGoneWhileTimersKeepRunning) {
    struct Ending {
        const char* what;
        std::function<void(Form&)> end;
        bool stillLoaded;
    };
    // Unload and close end the form, while hide only takes it off screen and leaves it loaded.
    const Ending endings[] = {
        {"unload", [](Form& f) { f.unload(); }, false},
        {"the user's close", [](Form& f) { f.close(); }, false},
        {"hide", [](Form& f) { f.hide(); }, true},
    };
    Form& owner = form<OtherForm>();
    owner.show();
    for (const Ending& e : endings) {
        auto* box = new PlainForm;
        QPointer<PlainForm> watch(box);
        bool returned = false;
        bool modalWhileShown = false;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(5);
        // The timer keeps ticking inside the modal show's nested loop; on the third tick it
        // records whether the form is modal and then ends it.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            // The checks on returned and watch keep the tick from acting once the call has
            // returned or the form has been deleted.
            if (ticks == 3 && !returned && watch) {
                modalWhileShown = watch->isModal();
                e.end(*watch);
            }
        });
        timer.start();
        // Blocks in a nested loop until the form is hidden or gone.
        box->showForm(&owner, true);
        returned = true;
        EXPECT_GE(ticks, 3) << e.what << ": the call returned before the form went";
        EXPECT_TRUE(modalWhileShown) << e.what;
        // A deleted form and an unloaded one both count as not loaded.
        EXPECT_EQ(!watch.isNull() && watch->isLoaded(), e.stillLoaded) << e.what;
        if (watch && e.stillLoaded) {
            // A form that was hidden out of a modal show must not stay modal.
            EXPECT_FALSE(watch->isModal()) << "a later plain show is modeless";
            watch->unload();
        }
        deleteUnloadedForms();
    }
}

TEST_F(Forms, KeysReachTheMainWindowOnlyWhileItIsLoaded) {
    std::vector<std::pair<int, int>> received;
    EXPECT_EQ(mainForm(), nullptr);
    // With no main window set, a key goes nowhere and nothing fails.
    sendKeyToMain(116, 0);

    Form& main = form<OtherForm>();
    // Each key arrives at the callback with its key and shift values, in the order sent.
    setMainForm(&main, [&](int key, int shift) { received.emplace_back(key, shift); });
    EXPECT_EQ(mainForm(), &main);
    sendKeyToMain(116, 0);
    sendKeyToMain(65, 2);
    EXPECT_EQ(received, (std::vector<std::pair<int, int>>{{116, 0}, {65, 2}}));

    main.unload();
    EXPECT_EQ(mainForm(), nullptr) << "an unloaded main window is forgotten";
    // The unloaded main window is forgotten, so key 117 reaches no one and the count stays at 2.
    sendKeyToMain(117, 0);
    EXPECT_EQ(received.size(), 2u);
    EXPECT_FALSE(isLoaded<OtherForm>()) << "forwarding never loads the main window";
}

TEST_F(Forms, AnUnloadedFormCannotBecomeTheMainWindow) {
    auto* f = new PlainForm;
    f->unload();
    int calls = 0;
    // An unloaded form is not taken as the main window, so the callback never runs.
    setMainForm(f, [&](int, int) { ++calls; });
    sendKeyToMain(116, 0);
    EXPECT_EQ(mainForm(), nullptr);
    EXPECT_EQ(calls, 0);
}

TEST(OwnedWindows, AnOwnedPlainWindowIsADialogUntilShownFreeAgain) {
    struct Case {
        Qt::WindowFlags flags;
        Qt::WindowType freeType;
        bool owned;
        Qt::WindowFlags expected;
    };
    // Columns: the flags given, the window type the form has when free, whether it is owned, and
    // the flags expected. An owned plain Window becomes a Dialog and keeps its other hints, an
    // owned Tool stays a Tool, and once free a form whose free type is Window is a Window again
    // while one made a Dialog stays one.
    const Case cases[] = {
        {Qt::Window, Qt::Window, true, Qt::Dialog},
        {Qt::Window | Qt::WindowStaysOnTopHint, Qt::Window, true, Qt::Dialog | Qt::WindowStaysOnTopHint},
        {Qt::Dialog, Qt::Window, false, Qt::Window},
        {Qt::Dialog, Qt::Dialog, false, Qt::Dialog},       // made a dialog: stays one
        {Qt::Tool | Qt::FramelessWindowHint, Qt::Tool, true, Qt::Tool | Qt::FramelessWindowHint},
        {Qt::Tool, Qt::Tool, false, Qt::Tool},
        {Qt::Window, Qt::Window, false, Qt::Window},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ownedWindowFlags(c.flags, c.freeType, c.owned), c.expected)
            << std::hex << c.flags.toInt() << " owned " << c.owned;
}

TEST(OwnedWindows, CentredOnTheOwnerAndKeptOnTheScreen) {
    const QRect screen(0, 0, 1280, 770);
    struct Case {
        const char* name;
        QRect frame;
        QRect owner;
        QPoint expected;
    };
    // Middle: a 560×450 frame on a 1280×770 owner gives x = (1280−560)/2 = 360 and y = (770−450)/2
    // = 160. Near the right edge: centring gives x 1000, past 1280−400 = 880, so 880. Above the
    // top: y −250 is raised to 0. Taller than the screen: x = (1280−400)/2 = 440 and y is held at
    // 0 so the title bar shows.
    const Case cases[] = {
        {"middle of a maximised owner", {0, 0, 560, 450}, {0, 0, 1280, 770}, {360, 160}},
        {"owner near the right edge", {0, 0, 400, 300}, {1000, 100, 400, 300}, {880, 100}},
        {"owner above the top", {0, 0, 400, 300}, {100, -250, 400, 300}, {100, 0}},
        {"taller than the screen: title bar stays", {0, 0, 400, 900}, {0, 0, 1280, 770}, {440, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(centredOn(c.frame, c.owner, screen), c.expected) << c.name;
}

TEST(OwnedWindows, KeptInsideTheWorkAreaOfAScreenThatExists) {
    // Two monitors side by side, the taskbar at the bottom of the first.
    const std::vector<ScreenArea> two{{{0, 0, 1280, 800}, {0, 0, 1280, 770}},
                                      {{1280, 0, 1280, 800}, {1280, 0, 1280, 800}}};
    const std::vector<ScreenArea> first{two.front()};
    const std::vector<ScreenArea> small{{{0, 0, 640, 480}, {0, 0, 640, 455}}};
    struct Case {
        const char* name;
        std::vector<ScreenArea> screens;
        QRect frame;
        QPoint expected;
    };
    // Over the taskbar: 770−300 gives y 470. Across the seam: 80 px lie on the first and 320 on
    // the second, so it moves to the second's left edge, 1280. Second gone: 1500 is pulled to
    // 1280−400 = 880; the low one goes to 1280−560 = 720 and 770−455 = 315. Far below: 770−100
    // gives 670. Under the small taskbar: 455−453 gives y 2. Too big for the screen: the edge that
    // holds the title bar or corner wins.
    const Case cases[] = {
        {"inside the first: stays", two, {100, 100, 400, 300}, {100, 100}},
        {"inside the second: stays", two, {1500, 100, 400, 300}, {1500, 100}},
        {"over the taskbar: lifted above it", two, {100, 600, 400, 300}, {100, 470}},
        {"mostly on the second, across the seam: stays there", two, {1200, 100, 400, 300}, {1280, 100}},
        {"the second monitor gone: onto the first", first, {1500, 100, 400, 300}, {880, 100}},
        {"the second monitor gone, low: onto the first's work area", first, {1700, 600, 560, 455}, {720, 315}},
        {"far below every screen: onto the nearest", two, {300, 2000, 200, 100}, {300, 670}},
        {"taller than a small screen: its title bar stays", small, {40, 10, 566, 470}, {40, 0}},
        {"wider and taller than a small screen: its top-left corner shows", small, {-20, 30, 700, 500}, {0, 0}},
        {"a dialog under a small screen's taskbar: lifted", small, {40, 20, 566, 453}, {40, 2}},
    };
    // workAreaFor picks the work area of the screen the frame belongs to, or the nearest, and
    // keptInside moves the frame into it.
    for (const Case& c : cases)
        EXPECT_EQ(keptInside(c.frame, workAreaFor(c.frame, c.screens)), c.expected) << c.name;
    EXPECT_EQ(workAreaFor({0, 0, 10, 10}, {}), QRect()) << "no screens";
    EXPECT_EQ(keptInside({5, 6, 10, 10}, QRect()), QPoint(5, 6)) << "no work area: left where it is";
}

TEST_F(Forms, AnOwnedFormOpensOnItsOwnerUnlessItPlacedItself) {
    auto* owner = new PlainForm;
    owner->setGeometry(100, 100, 600, 400);
    owner->show();
    auto* placed = new PlainForm;
    placed->resize(200, 100);
    // A form moved before its first show counts as having placed itself and keeps that position.
    placed->move(5, 5);
    auto* free = new PlainForm;
    free->resize(200, 100);
    // Owned and not placed: it is shown as a Dialog centred on its owner, the centres within 4 px
    // of each other.
    free->showForm(owner);
    placed->showForm(owner);
    EXPECT_EQ(free->windowType(), Qt::Dialog);
    EXPECT_LE((free->frameGeometry().center() - owner->frameGeometry().center()).manhattanLength(), 4)
        << free->x() << "," << free->y();
    EXPECT_EQ(placed->pos(), QPoint(5, 5));
    // Shown again without an owner, it is a plain Window once more.
    free->showForm(nullptr);
    EXPECT_EQ(free->windowType(), Qt::Window);
    unloadAll();
}

// Every kind of owned window against every state of its owner: whether it opens when asked, and
// whether it stays in sight when the owner enters the state (else it leaves and comes back).
TEST(OwnedWindows, EachKindFollowsItsOwnerAsItsRuleSays) {
    using K = OwnedKind;
    using S = OwnerState;
    struct Row {
        OwnedKind kind;
        // One per state, in the order Normal, Maximised, Minimised, InTray, Hidden, Closing:
        // 'S' opens and stays, 'O' opens now but leaves when the owner enters the state, '-' waits
        // for the owner and leaves with it.
        const char* states;
    };
    // Tool and AnswerBox stay only with a normal or maximised owner; SelfClosingBox and
    // SettingsDialog also open with the owner minimised or in the tray but then do not stay; Alert
    // and SystemBox stay through those states too; none opens for a hidden or closing owner.
    const Row rows[] = {
        {K::Tool, "SS----"},
        {K::AnswerBox, "SS----"},
        {K::SelfClosingBox, "SSOO--"},
        // Above every window whatever the owner does, short of the boss key.
        {K::Alert, "SSSS--"},
        {K::SystemBox, "SSSS--"},
        {K::SettingsDialog, "SSOO--"},
    };
    const S states[] = {S::Normal, S::Maximised, S::Minimised, S::InTray, S::Hidden, S::Closing};
    for (const Row& row : rows) {
        for (int i = 0; i < 6; ++i) {
            const OwnedWindowRule rule = ownedWindowRule(row.kind, states[i]);
            const char want = row.states[i];
            // opensNow holds for any letter but '-', staysInSight only for 'S'.
            EXPECT_EQ(rule.opensNow, want != '-') << "kind " << int(row.kind) << ", state " << i;
            EXPECT_EQ(rule.staysInSight, want == 'S') << "kind " << int(row.kind) << ", state " << i;
        }
    }
}

// The owner's state as its window shows it: minimised and still shown is iconic in the taskbar,
// minimised and hidden is in the tray, hidden is the boss key's (or not shown yet), and a
// log-out's hiding is the owner closing.
TEST_F(Forms, AnOwnersStateIsReadOffItsWindow) {
    auto* owner = new PlainForm;
    owner->setGeometry(100, 100, 600, 400);
    // A form never shown reads as Hidden.
    EXPECT_EQ(ownerStateOf(owner), OwnerState::Hidden) << "not shown yet";
    owner->show();
    EXPECT_EQ(ownerStateOf(owner), OwnerState::Normal);
    owner->setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(ownerStateOf(owner), OwnerState::Maximised);
    owner->setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(ownerStateOf(owner), OwnerState::Minimised);
    owner->hide();
    // Minimised and then hidden reads as the tray; hidden without being minimised, below, reads as
    // Hidden.
    EXPECT_EQ(ownerStateOf(owner), OwnerState::InTray);
    owner->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(ownerStateOf(owner), OwnerState::Hidden);
    owner->show();
    // hideClosing marks the hiding as the owner closing, which a plain hide does not.
    owner->hideClosing();
    EXPECT_EQ(ownerStateOf(owner), OwnerState::Closing);
    EXPECT_EQ(ownerStateOf(nullptr), OwnerState::Hidden);
    owner->unload();
    deleteUnloadedForms();
}

// Owned forms of every kind through every road of their owner out and back: each is in sight
// exactly when its rule says and comes back with its owner; a form its user closed stays closed.
TEST_F(Forms, OwnedFormsLeaveAndComeBackWithTheirOwner) {
    struct Road {
        const char* name;
        OwnerState state;
        std::function<void(QWidget*)> out;
    };
    const auto restore = [](QWidget* w) {
        w->setWindowState(Qt::WindowNoState);
        w->show();
    };
    // Each road takes the owner out its own way (minimise, minimise then hide, or hide), and
    // restore brings it back the same way from all three.
    const Road roads[] = {
        {"minimised", OwnerState::Minimised, [](QWidget* w) { w->setWindowState(Qt::WindowMinimized); }},
        {"in the tray", OwnerState::InTray,
         [](QWidget* w) {
             w->setWindowState(Qt::WindowMinimized);
             w->hide();
         }},
        {"hidden", OwnerState::Hidden, [](QWidget* w) { w->hide(); }},
    };
    const OwnedKind kinds[] = {OwnedKind::Tool,  OwnedKind::AnswerBox, OwnedKind::SelfClosingBox,
                               OwnedKind::Alert, OwnedKind::SystemBox, OwnedKind::SettingsDialog};
    for (const Road& road : roads) {
        // Owned forms are shown either before the owner leaves, where staysInSight decides, or
        // while it is away, where opensNow does.
        for (const bool openedAway : {false, true}) {
            SCOPED_TRACE(std::string(road.name) + (openedAway ? ", opened while away" : ", opened before"));
            auto* owner = new PlainForm;
            owner->setGeometry(100, 100, 600, 400);
            owner->show();
            // Gives the event loop a turn so the show takes effect before the owner changes state.
            pauseMs(0);
            if (openedAway) {
                road.out(owner);
                pauseMs(0);
            }
            std::vector<PlainForm*> owned;
            for (const OwnedKind kind : kinds) {
                auto* f = new PlainForm;
                f->resize(200, 100);
                f->setOwnedKind(kind);
                f->showForm(owner);
                owned.push_back(f);
            }
            // One more tool, which its user closes before the owner goes.
            auto* closed = new PlainForm;
            closed->resize(200, 100);
            // Hidden by hand while the owner is still here, it must not come back with the owner;
            // when opened away it is never shown at all.
            if (!openedAway) {
                closed->showForm(owner);
                pauseMs(0);
                closed->hide();
                road.out(owner);
                pauseMs(0);
            }
            for (PlainForm* f : owned) {
                const OwnedWindowRule rule = ownedWindowRule(f->ownedKind(), road.state);
                const bool inSight = openedAway ? rule.opensNow : rule.staysInSight;
                // A minimised form counts as out of sight just like a hidden one.
                EXPECT_EQ(f->isVisible() && !f->isMinimized(), inSight) << "kind " << int(f->ownedKind());
            }
            restore(owner);
            pauseMs(0);
            for (PlainForm* f : owned) {
                EXPECT_TRUE(f->isVisible()) << "kind " << int(f->ownedKind()) << " did not come back";
                EXPECT_FALSE(f->isMinimized()) << "kind " << int(f->ownedKind());
            }
            EXPECT_FALSE(closed->isVisible()) << "a window its user closed came back";
            owner->unload();
            deleteUnloadedForms();
        }
    }
}

// A modal form asked for while its owner is away waits out of sight (shown iconic, a window
// manager may map it anyway, beside no owner), and its owner's return brings it on screen; an
// owner that goes for good takes it along unseen.
TEST_F(Forms, AModalFormWaitsOutOfSightForItsOwner) {
    for (const bool ownerComesBack : {true, false}) {
        SCOPED_TRACE(ownerComesBack ? "the owner comes back" : "the owner goes");
        auto* owner = new PlainForm;
        owner->setGeometry(100, 100, 600, 400);
        owner->show();
        owner->setWindowState(Qt::WindowMinimized);
        owner->hide();
        pauseMs(0);
        // The QPointer shows when the modal form has been deleted, by its owner's unload or by its
        // own.
        QPointer<PlainForm> modal = new PlainForm;
        modal->resize(200, 100);
        bool seenWhileAway = true;
        bool cameBack = false;
        // Runs inside the modal show's nested loop, after the form was asked for with its owner in
        // the tray.
        QTimer::singleShot(0, [&] {
            // Starts true, so a handler that never ran fails the check as well.
            seenWhileAway = modal != nullptr && modal->isVisible();
            if (!ownerComesBack) {
                // The owner going for good must end the modal show and take the form along.
                owner->unload();
                return;
            }
            owner->setWindowState(Qt::WindowNoState);
            owner->show();
            // Leaves 50 ms for the owner's return to bring the form back visible, not minimised
            // and still modal.
            QTimer::singleShot(50, [&] {
                cameBack = modal != nullptr && modal->isVisible() && !modal->isMinimized() && modal->isModal();
                if (modal != nullptr)
                    modal->unload();
            });
        });
        // Returns only once the form is gone, whichever way the owner went.
        modal->showForm(owner, true);
        EXPECT_FALSE(seenWhileAway);
        EXPECT_EQ(cameBack, ownerComesBack);
        if (ownerComesBack)
            owner->unload();
        deleteUnloadedForms();
        EXPECT_TRUE(modal == nullptr) << "the box outlived its owner";
    }
}

TEST_F(Forms, AFreeFormOpensInTheMiddleOfTheWorkAreaUnlessItPlacedItself) {
    auto* free = new PlainForm;
    free->resize(300, 200);
    auto* placed = new PlainForm;
    placed->resize(300, 200);
    placed->move(5, 5);
    free->showForm();
    placed->showForm();
    // The form's screen's work area, whose centre the unplaced form's frame must match within 4
    // px.
    const QRect area = free->screen()->availableGeometry();
    EXPECT_LE((free->frameGeometry().center() - area.center()).manhattanLength(), 4) << free->x() << "," << free->y();
    EXPECT_EQ(placed->pos(), QPoint(5, 5));
    unloadAll();
}

// A question the program asks without owner is the main window's once the main window has been on
// screen: asked while it is away, it waits out of sight; open when it leaves, it leaves too,
// blocking nothing meanwhile (the tray icon and the mini window are the ways back), and comes back
// with it, modal, to be answered.
TEST_F(Forms, AQuestionWithoutOwnerFollowsTheMainWindow) {
    Form& main = form<OtherForm>();
    setMainForm(&main, [](int, int) {});
    // Before the main window has ever been on screen, a box asked without owner gets no owner.
    EXPECT_EQ(boxOwner(nullptr), nullptr) << "a main window never shown owns no box";
    main.setGeometry(100, 100, 600, 400);
    main.show();
    QWidget other;
    EXPECT_EQ(boxOwner(nullptr), &main);
    // An owner given explicitly is kept as given.
    EXPECT_EQ(boxOwner(&other), &other);
    // Into the tray: minimised and hidden, as the main window's record has it.
    const auto away = [&] {
        main.setWindowState(Qt::WindowMinimized);
        sendMainAway(MainPlace::OnTaskbar);
        sendMainAway(MainPlace::InTray);
    };
    away();

    // Finds any visible message box among the top-level windows, whatever its parent.
    const auto openBox = []() -> QMessageBox* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible())
                return box;
        return nullptr;
    };
    std::vector<std::string> faults;
    int step = 0;
    QTimer poll;
    poll.setInterval(30);
    // Polls every 30 ms inside the question's nested loop: in steps 1–7 the main window is away
    // and no box may show, and at 7 it comes back by the tray icon; at 12 the box must be modal on
    // it, and it leaves again; at 16 the box must be gone with nothing modal, and it comes back by
    // a second start; at 20 the box is answered.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++step;
        QMessageBox* box = openBox();
        if (step < 8) {
            if (box != nullptr)
                faults.push_back("asked while away: the box stood on the desktop");
            if (step == 7)
                bringMainBack(RoadBack::TrayIcon);
        } else if (step == 12) {
            if (box == nullptr || box->parentWidget() != &main || QApplication::activeModalWidget() != box)
                faults.push_back("not back with the main window, modal");
            away();
        } else if (step == 16) {
            if (box != nullptr)
                faults.push_back("open when the main window left: it stayed");
            if (QApplication::activeModalWidget() != nullptr)
                faults.push_back("away, it still blocks the other windows");
            bringMainBack(RoadBack::SecondStart);
        } else if (step == 20) {
            if (box == nullptr || QApplication::activeModalWidget() != box) {
                faults.push_back("not back modal the second time");
                poll.stop();
                return;
            }
            // Clicks the button whose text starts with 是, the one the test expects to give Yes.
            for (QAbstractButton* b : box->buttons())
                if (b->text().startsWith(QStringLiteral("是")))
                    b->click();
        }
    });
    poll.start();
    // Blocks in a nested loop until answered; the poll timer runs the whole sequence inside it.
    const BoxAnswer answer = messageBox(QStringLiteral("加载图表数据失败"), QString(), BoxButtons::YesNo, BoxIcon::Question);
    poll.stop();
    EXPECT_EQ(answer, BoxAnswer::Yes);
    EXPECT_GE(step, 20) << "answered before the main window came back";
    EXPECT_TRUE(faults.empty()) << faults.front();
    // Clears the main window so later tests find none set.
    setMainForm(nullptr, {});
}

// Boxes of every kind in pairs, the second asked for while the first is open: the second stands in
// front of it (above other programs' windows too when the first does), takes the focus and the
// keys, also when the first is a question waiting for its answer; answered, it hands the focus
// back to the first.
TEST_F(Forms, TheNewestBoxIsInFrontWithTheFocusWhateverTheKinds) {
    enum class First { Alert, Notice, SystemBox, Question };
    struct Row {
        const char* pair;
        First first;
        OwnedKind second;
        bool secondTopMost; // it must stand above other programs to stand in front of the first
    };
    const Row rows[] = {
        {"alert pop-up, then a notice", First::Alert, OwnedKind::AnswerBox, true},
        {"alert pop-up, then a box that cannot wait", First::Alert, OwnedKind::SystemBox, true},
        {"alert pop-up, then a box that closes itself", First::Alert, OwnedKind::SelfClosingBox, true},
        {"box that cannot wait, then a notice", First::SystemBox, OwnedKind::AnswerBox, true},
        {"notice, then an alert pop-up", First::Notice, OwnedKind::Alert, true},
        {"notice, then a notice", First::Notice, OwnedKind::AnswerBox, false},
        {"question, then a notice", First::Question, OwnedKind::AnswerBox, false},
        {"question, then an alert pop-up", First::Question, OwnedKind::Alert, true},
    };
    // Polls every 10 ms for up to 2000 ms, then checks once more, so a success on the last poll
    // still counts.
    const auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 2000)
            pauseMs(10);
        return done();
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pair);
        auto* owner = new PlainForm;
        owner->setGeometry(100, 100, 600, 400);
        owner->show();
        pauseMs(0);
        QPointer<QWidget> first;
        // Runs while the first box is open: shows the second with the row's kind, checks its
        // stay-on-top flag, that it takes the focus and a key, and that unloading it gives the
        // focus back to the first.
        const auto askSecond = [&] {
            // An ASSERT inside this lambda leaves only the lambda, not the whole test.
            ASSERT_FALSE(first.isNull()) << "the first box is not open";
            auto* second = new KeyForm;
            second->resize(200, 100);
            second->setOwnedKind(row.second);
            second->showForm(owner);
            EXPECT_EQ(second->windowFlags().testFlag(Qt::WindowStaysOnTopHint), row.secondTopMost);
            EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == second; }))
                << "the focus is on " << (QApplication::activeWindow() == first ? "the first box" : "another window");
            // A key sent to the second's window must reach it rather than be swallowed by the
            // first box.
            QTest::keyClick(second->windowHandle(), Qt::Key_A);
            EXPECT_EQ(second->keys, 1) << "the first box blocks it";
            second->unload();
            EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == first; })) << "the focus went elsewhere";
        };
        // A question runs its own nested loop, so the second box is asked for from a timer inside
        // it, which then answers the question by clicking its first button.
        if (row.first == First::Question) {
            QTimer::singleShot(0, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible())
                        first = w;
                askSecond();
                if (first != nullptr)
                    static_cast<QMessageBox*>(first.data())->buttons().constFirst()->click();
            });
            (void)messageBox(QStringLiteral("加载图表数据失败"), QString(), BoxButtons::YesNo, BoxIcon::Question, owner);
        } else {
            auto* box = new PlainForm;
            box->resize(200, 100);
            // A notice is shown as the AnswerBox kind.
            box->setOwnedKind(row.first == First::Alert       ? OwnedKind::Alert
                              : row.first == First::SystemBox ? OwnedKind::SystemBox
                                                              : OwnedKind::AnswerBox);
            box->showForm(owner);
            first = box;
            pauseMs(0);
            askSecond();
        }
        // The owner's unload takes the forms it owns along, and their deletes run before the next
        // row.
        owner->unload();
        deleteUnloadedForms();
    }
}
