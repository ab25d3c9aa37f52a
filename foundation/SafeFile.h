#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The one way this program replaces a file on disk (settings, layouts, exports, the restored database).
// The new bytes go to a temporary file in the same folder; every write is checked, the file and then the
// folder are synced, and only then is the temporary file renamed over the old one. Whatever fails — a full
// disk, a missing folder, no permission — the old file keeps its bytes and `error` receives the reason.
//
// QSaveFile is not used: on Qt 6.4 it buffers small writes, and when the final flush fails (ENOSPC) its
// commit() still renames the short temporary file over the real one and returns true.

// Writes `bytes` as the whole new content of `path`.
bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error);

enum class ExistingFile { Replace, Refuse };
// What a new file's permissions are (a replaced file keeps its own): what the user's umask allows, or
// readable and writable by its owner only (a file holding students' and users' data, in a folder of a user's
// own).
enum class NewFile { AsUmaskAllows, OwnerOnly };

// Copies the file `source` as the whole new content of `target`, in pieces, so a large database need not fit
// in memory. Fails when fewer bytes arrive than the source holds. With ExistingFile::Refuse a file that
// already has the target's name (even one that appeared during the copy) is never overwritten.
bool CopyFileSafely(const QString& source, const QString& target, QString* error,
                    ExistingFile existing = ExistingFile::Replace, NewFile access = NewFile::AsUmaskAllows);

// The same for a file that `make` writes itself at the temporary path it is given (an empty file, in the
// target's folder): it returns false with a reason when it could not, and the target is then left as it was.
bool MakeFileSafely(const QString& path,
                    const std::function<bool(const QString& temporary, QString* reason)>& make,
                    QString* error, ExistingFile existing = ExistingFile::Replace,
                    NewFile access = NewFile::AsUmaskAllows);
