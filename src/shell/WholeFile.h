// Replacing a file's contents so that a failure never leaves it torn: after
// the call the file holds either what it held before or the new bytes, whole.
// Every write is checked by the number of bytes the system took, and the data
// is synced to the disk before it counts as written (a library's buffered
// commit has been seen to report success after its last write failed on a
// full disk).
#pragma once

#include <QByteArray>
#include <QString>

// Replaces the contents of the file at path with bytes, creating it when
// missing. Where the folder allows, a temporary file beside it is written,
// synced and renamed over it; it takes the old file's permissions. A file
// that may be written in a folder that may not (a system-wide install with
// one file opened up) is rewritten in place: it is first grown to the new
// size, so a full disk stops the write before the old contents are touched,
// and the old contents are put back if a later step fails. A symbolic link is
// followed: its target is replaced. Returns why the write failed (the
// system's text), or empty text when the file now holds bytes.
QString ReplaceWholeFile(const QString& path, const QByteArray& bytes);
