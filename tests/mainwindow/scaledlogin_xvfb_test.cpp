// Log-ins at fractional display scales on a busy machine: the real program, started without a
// set.ini, logs in as the member by its login window with CPU hogs beside it and every answer of
// the service held back. Each time the main window comes up painted and the program's peak
// resident memory stays far below what a drawing sized from a runaway geometry would take.
// (tools/loginstress.sh runs the long form: more scales, larger screens, more log-ins.)
#include "tests/support/desktopprogram.h"
#include "tests/support/resident.h"

#include <QImage>
#include <QScreen>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr long kPeakLimitKiB = 400 * 1024;

// The share of the screen's pixels, in percent, that differ between two pictures of it (every
// seventh pixel): a main window mapped but never painted leaves the screen as it was.
int changedPercent(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 0;
    const qsizetype count = qsizetype{a.width()} * a.height();
    qsizetype looked = 0;
    qsizetype changed = 0;
    for (qsizetype i = 0; i < count; i += 7) {
        const int x = static_cast<int>(i % a.width());
        const int y = static_cast<int>(i / a.width());
        ++looked;
        if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
            ++changed;
    }
    return static_cast<int>(100 * changed / std::max<qsizetype>(looked, 1));
}

QImage screenPicture() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

class ScaledLogin : public DesktopProgramTest {
protected:
    ScaledLogin() : DesktopProgramTest(options()) {}

    static SimService::Options options() {
        SimService::Options o;
        o.seed = 71;
        o.faultDelayMs = 800;
        return o;
    }

    // Two busy loops beside the program for the test's length.
    void startHogs() {
        for (int i = 0; i < 2; ++i) {
            auto hog = std::make_unique<QProcess>();
            hog->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            if (hog->waitForStarted(5000))
                m_hogs.push_back(std::move(hog));
        }
    }

    void TearDown() override {
        for (const auto& hog : m_hogs) {
            hog->kill();
            hog->waitForFinished(3000);
        }
        DesktopProgramTest::TearDown();
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_hogs;
};

TEST_F(ScaledLogin, MainWindowPaintsAndMemoryStaysBounded) {
    startHogs();
    service->setFault(QStringLiteral("*"), SimService::Endpoint::Any, SimService::Fault::Delay);
    // The scales whose main window fits the test's 1280 x 800 screen; two log-ins each.
    for (const char* scale : {"1.25", "1.5"})
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(std::string("scale ") + scale + ", log-in " + std::to_string(round));
            QFile::remove(program.path(QStringLiteral("set.ini")));
            program.environment = {{QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale)}};
            QProcess& p = program.start(hostsOf(*service));
            const QString login = desktop::waitForWindow(p, QStringLiteral("^Quillor"), {}, 60000);
            ASSERT_FALSE(login.isEmpty()) << "no login window came up\n" << program.output();
            const QImage before = screenPicture();
            const QString main = logInAsMember(p, login, QString::fromLatin1(scale).toDouble());
            ASSERT_FALSE(main.isEmpty()) << "the log-in did not bring the main window up\n" << program.output();
            int changed = 0;
            const bool painted = QTest::qWaitFor(
                [&] {
                    changed = changedPercent(before, screenPicture());
                    return changed >= 10 || p.state() == QProcess::NotRunning;
                },
                60000);
            EXPECT_TRUE(painted && changed >= 10) << "the main window was not painted: " << changed << "% changed";
            const long peak = statusKiB(p.processId(), "VmHWM");
            EXPECT_GT(peak, 0) << "the program ended";
            EXPECT_LT(peak, kPeakLimitKiB) << "KiB at the peak";
            program.stop();
        }
}

} // namespace
