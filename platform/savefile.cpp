#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>

#include <sys/stat.h>

namespace platform {

QStringList saveLeftovers(const QString& path) {
    const QFileInfo target(path);
    const QDir dir = target.absoluteDir();
    // The save writes "<name>.XXXXXX" (six random letters or digits) and renames it over the file.
    const QRegularExpression leftover(u'^' + QRegularExpression::escape(target.fileName()) +
                                      QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QStringList candidates =
        dir.entryList({target.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    QStringList found;
    for (const QString& name : candidates)
        if (leftover.match(name).hasMatch())
            found << dir.filePath(name);
    return found;
}

void removeSaveLeftovers(const QString& path) {
    for (const QString& leftover : saveLeftovers(path))
        QFile::remove(leftover);
}

namespace {

constexpr QFile::Permissions kGroupAndOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
constexpr QFile::Permissions kOwnerReadWrite = QFile::ReadOwner | QFile::WriteOwner;
// The owner's rights of a file as read; the "user" flags that come with them are what this
// process may do, which for root is everything, and would widen the owner's if written back.
QFile::Permissions ownerRights(const QString& path) {
    return QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Opens the save with no rights for others in the creation mask: the temporary file of a new
// file is then owner-only from its creation, so no other user can open it in the moment before
// its rights are set and keep reading what is written later. (The mask is the process's; a file
// another thread creates in that moment is only made more private.)
bool openOwnerOnly(QSaveFile& out) {
    const mode_t mask = ::umask(077);
    const bool opened = out.open(QIODevice::WriteOnly);
    ::umask(mask);
    return opened;
}

} // namespace

bool saveWholeFile(const QString& path, const QByteArray& bytes, FileAccess access) {
    removeSaveLeftovers(path);
    const QFile::Permissions ownRights = ownerRights(path);
    QSaveFile out(path);
    if (!(access == FileAccess::OwnerOnly ? openOwnerOnly(out) : out.open(QIODevice::WriteOnly)))
        return false;
    // The save copies the rights of the file it replaces; one that others could read is narrowed
    // here, before a byte is written.
    if (access == FileAccess::OwnerOnly && !out.setPermissions(ownRights ? ownRights : kOwnerReadWrite))
        return false;
    if (out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

bool makeOwnerOnly(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!(info.permissions() & kGroupAndOthers))
        return true;
    return QFile::setPermissions(path, ownerRights(path));
}

bool moveOver(const QString& from, const QString& to) {
    // QFile::rename refuses an existing target (its fall-back removes it first); rename() replaces
    // it atomically.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace platform
