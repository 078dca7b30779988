#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Whole files as bytes: read at once, and replaced so that a reader finds the old content or
// the new one, never a mix, even after a crash, wherever a new file can take the old one's
// place (see writeFileDurably for where it cannot). Paths are the file system's bytes; error
// texts show them decoded with the locale's character set.

// Reads a regular file whole. Raises the file-open error, with EISDIR for a directory and
// EINVAL for anything else that is not a regular file (a FIFO would block the read for ever).
QByteArray readWholeFile(const QByteArray& path);

// Writes bytes as the file's new text and changes nothing else about it: owner, group, mode,
// access list, extended attributes and hard links stay, and a symbolic link stays a link (the
// file it names is written). A new file beside the target replaces it, complete and synced,
// wherever it can carry all of that; otherwise, and where the folder takes no new file, the file
// is written in place. Raises the file-create error or the write error; the old text then stays
// and no temporary file is left. Temporary files of earlier saves that were killed half way go.
void writeFileDurably(const QByteArray& path, QByteArrayView bytes);
