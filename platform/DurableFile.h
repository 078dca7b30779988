#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Whole files as bytes: read at once, and replaced so that a reader finds the old content or
// the new one, never a mix, even after a crash. Paths are the file system's bytes; error texts
// show them decoded with the locale's character set.

// Reads a regular file whole. Raises the file-open error, with EISDIR for a directory and
// EINVAL for anything else that is not a regular file (a FIFO would block the read for ever).
QByteArray readWholeFile(const QByteArray& path);

// Writes bytes through a temporary file beside the target that replaces it only when complete
// and synced. The old file's owner and permissions carry over, and a symbolic link stays a
// link: the file it names is replaced. Raises the file-create error or the write error; the old
// file then stays as it was and no temporary file is left.
void writeFileDurably(const QByteArray& path, QByteArrayView bytes);
