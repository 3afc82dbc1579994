// The notices a log-in brings on a real display: the real program, started without a set.ini,
// logs in as the member by its login window while the service's broadcasts carry news that pops
// up. The notice boxes come up over the main window as it is mapped at the end of its load, and the
// one in front is drawn: read back from the X server's screen, not from the program.
#include "mainwindow/news.h"
#include "tests/support/desktopprogram.h"

#include <QDateTime>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <map>

namespace {

// The share of the rectangle's pixels on the screen, in percent, that are not black, and the
// share taken by its commonest colour. An undrawn window shows black on a virtual display; a drawn
// box shows its face colour with its text and picture on it.
struct Drawn {
    int notBlack = 0;
    int commonest = 100;
};

Drawn drawnOnScreen(const QRect& area) {
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || shot.width() == 0 || shot.height() == 0)
        return {};
    std::map<QRgb, int> colours;
    int notBlack = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y) & 0xFFFFFF;
            ++colours[c];
            if (c != 0)
                ++notBlack;
        }
    const int all = shot.width() * shot.height();
    const auto top = std::max_element(colours.begin(), colours.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
    return {100 * notBlack / all, 100 * top->second / all};
}

class LoginNotices : public DesktopProgramTest {
protected:
    LoginNotices() : DesktopProgramTest(options()) {}

    // A service clock whose broadcasts of the last hours carry events that pop up; it runs on from
    // there.
    static SimService::Options options() {
        SimService::Options o;
        o.seed = 3;
        o.now = [base = QDateTime(QDate(2027, 2, 7), QTime(13, 0)), started = QDateTime::currentDateTime()] {
            return base.addMSecs(started.msecsTo(QDateTime::currentDateTime()));
        };
        return o;
    }
};

TEST_F(LoginNotices, TheNoticesBoxInFrontIsDrawn) {
    const QString title = QString::fromUtf16(news::kPopupTitle);
    for (const char* scale : {"1", "1.25", "1.5"}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        QFile::remove(program.path(QStringLiteral("set.ini")));
        program.environment = {{QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale)}};
        QProcess& p = program.start(hostsOf(*service));
        const QString login = desktop::waitForWindow(p, QStringLiteral("^Quillor"), {}, 60000);
        ASSERT_FALSE(login.isEmpty()) << "no login window came up\n" << program.output();
        const QString main = logInAsMember(p, login, QString::fromLatin1(scale).toDouble());
        ASSERT_FALSE(main.isEmpty()) << "the log-in did not bring the main window up\n" << program.output();
        // The boxes stand one on another in the middle of the main window: the newest in front.
        QStringList boxes;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                boxes = desktop::shownWindows(p.processId(), QLatin1Char('^') + title + QLatin1Char('$'));
                return !boxes.isEmpty() || p.state() == QProcess::NotRunning;
            },
            60000) && !boxes.isEmpty())
            << "no notice box came up\n" << program.output();
        const QString front = desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
        const QString box = boxes.contains(front) ? front : boxes.last();
        Drawn drawn;
        const bool shown = QTest::qWaitFor(
            [&] {
                // Read where the box stood before and after the picture was taken: a box that moved
                // or changed its size meanwhile is read again.
                const desktop::Placement at = desktop::placement(box);
                drawn = at.viewable ? drawnOnScreen(at.client) : Drawn{};
                if (desktop::placement(box).client != at.client)
                    drawn = {};
                return (drawn.notBlack > 80 && drawn.commonest < 97) || p.state() == QProcess::NotRunning;
            },
            30000);
        EXPECT_TRUE(shown && drawn.notBlack > 80 && drawn.commonest < 97)
            << "the notice box in front is not drawn: " << drawn.notBlack << "% not black, its commonest colour "
            << drawn.commonest << "%";
        program.stop();
    }
}

} // namespace
