#pragma once

#include <QByteArray>
#include <QList>
#include <optional>
#include <utility>

// A file's extended attributes by name, sorted: the user's own (user.*), the access list
// (system.posix_acl_access), security labels. Read and set with the plain system calls rather
// than libacl: a save only needs to carry every attribute over whole and to see whether it
// came out the same, and an access list is one of them.
using ExtendedAttributes = QList<std::pair<QByteArray, QByteArray>>;

// The attributes of the file at path, a final symbolic link not followed; none on a file system
// without them. Nothing when they cannot be read.
std::optional<ExtendedAttributes> extendedAttributesOf(const QByteArray& path);
// The same for an open file.
std::optional<ExtendedAttributes> extendedAttributesOf(int fd);

// Makes the open file's attributes these: removes the others, sets each of them. A change the
// file system or the caller's rights refuse is left out; compare afterwards to see whether all
// of them took.
void setExtendedAttributes(int fd, const ExtendedAttributes& attributes);
