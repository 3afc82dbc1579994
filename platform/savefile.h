#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Who may read a file a save writes.
enum class FileAccess {
    Default,   // as the file had it, or as the user's file-creation mask gives a new one
    OwnerOnly, // the owner alone, from the file's first byte and through every later save
};

// Replaces the file with the bytes in one step: a crash or a full disk leaves the old file whole.
// Temporary files that an earlier save of the same file left behind (a kill between writing and
// renaming) are removed first, so they never pile up beside it. False when nothing was written.
bool saveWholeFile(const QString& path, const QByteArray& bytes, FileAccess access = FileAccess::Default);

// The temporary files interrupted saves of `path` left beside it ("<name>.XXXXXX").
[[nodiscard]] QStringList saveLeftovers(const QString& path);
void removeSaveLeftovers(const QString& path);

// Takes every right of the group and of others off the file, keeping the owner's. True when the
// file is owner-only now, or is not there.
bool makeOwnerOnly(const QString& path);

// Moves the file `from` over `to` in one step, replacing `to` if it exists: at no moment is there
// no `to`, so a crash never loses the file replaced before the move is made. False when the move
// failed (both files are then as they were).
bool moveOver(const QString& from, const QString& to);

} // namespace platform
