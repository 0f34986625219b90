// Where Zepla keeps its files, and with which modes: the preferences (XDG config folder), the application
// support folder with the chats and the device key (XDG data folder), and the temporary files of conversions.
#pragma once

#include "core/Result.h"

#include <QString>

namespace zepla::platform {

// ~/.local/share/Zepla (XDG data home), created with mode 0700 when missing, and closed to others (0700 at
// most) when it exists with wider modes. Returns an empty string when the folder cannot be created.
QString applicationSupportDirectory();

// Creates `path` with mode 0700 when missing (parents too), never loosening an existing folder.
bool ensurePrivateDirectory(const QString& path);

// Takes away any access others have to an existing file of secrets (mode 0600 at most): files made by hand
// or by older versions may be readable by everyone.
void tightenToOwner(const QString& path);

// Why a folder could not be had, in words for the user.
struct FolderError {
    QString message;
};
// A folder's path, or why there is none.
using FolderResult = Result<QString, FolderError>;

// Temporary files (converted documents, LibreOffice's profiles, previews of office files) live in a folder
// that only the user can open (mode 0700): "$XDG_RUNTIME_DIR/zepla" when that variable names a folder, else
// "zepla-<user id>" in the temporary folder ($TMPDIR, else /tmp). An existing folder of that name that is
// not the user's own real folder is refused, never used; one of the user's with wider modes is closed.
// Each run of the program works in a folder of its own inside it, removed at quit; the folders of runs that
// ended without removing theirs (a crash, a kill) are removed by the next launch.
QString temporaryRoot();
// This run's folder (mode 0700), made on first use.
FolderResult runTemporaryDirectory();
// A new, empty folder (mode 0700) inside this run's folder, for one conversion.
FolderResult makeTemporaryFolder();
// Removes this run's folder and everything in it (at quit); a later request starts a new one.
void removeRunTemporaryFiles();
// Removes the folders of runs that have ended; those of runs still going stay.
void removeLeftoverTemporaryFiles();

} // namespace zepla::platform
