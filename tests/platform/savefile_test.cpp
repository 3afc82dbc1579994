#include "platform/inifile.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <sys/stat.h>

namespace {

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A save killed between writing its temporary file and renaming it leaves "<name>.XXXXXX" behind;
// the next save of that file removes those, and only those.
TEST(SaveWholeFile, RemovesTheLeftoversOfInterruptedSavesOfTheSameFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());
    const QString target = d.filePath(QStringLiteral("set.ini"));
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {"set.ini.aBcDeF", true},   {"set.ini.Q9x2Lm", true},  {"set.ini.bak", false},
        {"set.ini.abcdefg", false}, {"set.ini.abc-ef", false}, {"log.txt.aBcDeF", false},
        {"xset.ini.aBcDeF", false}, {"set.ini", false},
    };
    for (const Case& c : cases)
        put(d.filePath(QString::fromLatin1(c.name)), "old");

    ASSERT_TRUE(platform::saveWholeFile(target, "new"));
    for (const Case& c : cases) {
        if (QLatin1String(c.name) == QLatin1String("set.ini"))
            continue;
        EXPECT_EQ(QFile::exists(d.filePath(QString::fromLatin1(c.name))), !c.removed) << c.name;
    }
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new"));

    // The settings writer goes the same way.
    put(d.filePath(QStringLiteral("set.ini.zzzzzz")), "old");
    ASSERT_TRUE(platform::writeProfileString(target, QStringLiteral("Main Set"), QStringLiteral("tab"), QStringLiteral("3")));
    EXPECT_FALSE(QFile::exists(d.filePath(QStringLiteral("set.ini.zzzzzz"))));
}

TEST(SaveWholeFile, AnUnwritableFolderReportsFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(platform::saveWholeFile(QDir(dir.path()).filePath(QStringLiteral("missing/set.ini")), "x"));
}

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The rights of a file, as the mode's low nine bits (0644).
int modeOf(const QString& path) {
    const QFile::Permissions p = QFileInfo(path).permissions();
    const std::pair<QFile::Permission, int> bits[] = {
        {QFile::ReadOwner, 0400}, {QFile::WriteOwner, 0200}, {QFile::ExeOwner, 0100},
        {QFile::ReadGroup, 040},  {QFile::WriteGroup, 020},  {QFile::ExeGroup, 010},
        {QFile::ReadOther, 04},   {QFile::WriteOther, 02},   {QFile::ExeOther, 01},
    };
    int mode = 0;
    for (const auto& [flag, bit] : bits)
        if (p.testFlag(flag))
            mode |= bit;
    return mode;
}

void setMode(const QString& path, int mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

// The user's creation mask says what others may read of a new file; the test sets the usual one.
class UsualMask {
public:
    UsualMask() : m_old(::umask(022)) {}
    ~UsualMask() { ::umask(m_old); }
    UsualMask(const UsualMask&) = delete;
    UsualMask& operator=(const UsualMask&) = delete;

private:
    mode_t m_old;
};

// A save for the owner alone leaves the file 0600 whatever was there, on its first save and on
// every later one; a plain save keeps what the file had, or what the mask gives a new file.
TEST(SaveWholeFile, OwnerOnlyFromTheFirstSaveAndThroughEveryLaterOne) {
    const UsualMask mask;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = QDir(dir.path()).filePath(QStringLiteral("set.ini"));
    struct Case {
        int before; // -1: no file yet
        platform::FileAccess access;
        int after;
    };
    const Case cases[] = {
        {-1, platform::FileAccess::OwnerOnly, 0600},   {0644, platform::FileAccess::OwnerOnly, 0600},
        {0666, platform::FileAccess::OwnerOnly, 0600}, {0640, platform::FileAccess::OwnerOnly, 0600},
        {0600, platform::FileAccess::OwnerOnly, 0600}, {0700, platform::FileAccess::OwnerOnly, 0700},
        {-1, platform::FileAccess::Default, 0644},     {0640, platform::FileAccess::Default, 0640},
    };
    for (const Case& c : cases) {
        const std::string what = "from " + std::to_string(c.before) + (c.access == platform::FileAccess::OwnerOnly ? " owner-only" : " default");
        QFile::remove(target);
        if (c.before >= 0) {
            put(target, "old");
            setMode(target, c.before);
        }
        for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second")}) {
            ASSERT_TRUE(platform::saveWholeFile(target, bytes, c.access)) << what;
            EXPECT_EQ(contentsOf(target), bytes) << what;
            EXPECT_EQ(modeOf(target), c.after) << what << std::oct << ", mode 0" << modeOf(target);
        }
        EXPECT_TRUE(platform::saveLeftovers(target).isEmpty()) << what;
    }
    // The settings writer saves for the owner alone.
    QFile::remove(target);
    ASSERT_TRUE(platform::writeProfileString(target, QStringLiteral("Main Set"), QStringLiteral("userpass"), QStringLiteral("x")));
    EXPECT_EQ(modeOf(target), 0600);
    setMode(target, 0644);
    ASSERT_TRUE(platform::writeProfileString(target, QStringLiteral("Main Set"), QStringLiteral("tab"), QStringLiteral("3")));
    EXPECT_EQ(modeOf(target), 0600);
}

// Group's and others' rights come off; the owner's stay; a missing file is no failure.
TEST(MakeOwnerOnly, TakesOnlyTheRightsOfOthers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = QDir(dir.path()).filePath(QStringLiteral("set.ini"));
    put(file, "x");
    const std::pair<int, int> cases[] = {{0644, 0600}, {0777, 0700}, {0604, 0600}, {0600, 0600}, {0400, 0400}, {0460, 0400}};
    for (const auto& [before, after] : cases) {
        setMode(file, before);
        EXPECT_TRUE(platform::makeOwnerOnly(file)) << std::oct << before;
        EXPECT_EQ(modeOf(file), after) << std::oct << before;
    }
    EXPECT_TRUE(platform::makeOwnerOnly(QDir(dir.path()).filePath(QStringLiteral("missing.ini"))));
}

// The log moves to its older file this way: the file moved takes the target's place whether or
// not one was there, and a move that cannot be made leaves both files as they were.
TEST(MoveOver, ReplacesTheTargetOrLeavesBothAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());
    const QString from = d.filePath(QStringLiteral("log.txt"));
    const QString to = d.filePath(QStringLiteral("log.old.txt"));
    struct Case {
        const char* what;
        const char* from; // nullptr: no such file
        const char* to;
        bool moved;
        const char* fromAfter;
        const char* toAfter;
    } cases[] = {
        {"onto an older file", "new", "older", true, "(missing)", "new"},
        {"where none was", "new", nullptr, true, "(missing)", "new"},
        {"from a file that is not there", nullptr, "older", false, "(missing)", "older"},
    };
    for (const Case& c : cases) {
        QFile::remove(from);
        QFile::remove(to);
        if (c.from != nullptr)
            put(from, c.from);
        if (c.to != nullptr)
            put(to, c.to);
        EXPECT_EQ(platform::moveOver(from, to), c.moved) << c.what;
        EXPECT_EQ(contentsOf(from), QByteArray(c.fromAfter)) << c.what;
        EXPECT_EQ(contentsOf(to), QByteArray(c.toAfter)) << c.what;
    }
    // Onto a folder the move fails, and the file stays where it was.
    put(from, "new");
    ASSERT_TRUE(d.mkdir(QStringLiteral("folder")));
    put(d.filePath(QStringLiteral("folder/inside")), "x");
    EXPECT_FALSE(platform::moveOver(from, d.filePath(QStringLiteral("folder"))));
    EXPECT_EQ(contentsOf(from), QByteArray("new"));
    EXPECT_EQ(contentsOf(d.filePath(QStringLiteral("folder/inside"))), QByteArray("x"));
}

} // namespace
