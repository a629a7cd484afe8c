#pragma once

#include "config/OwnerOnly.h"

#include <QString>

#include <optional>

// The folders the application keeps its data in, each walked to once, checked on its descriptor and
// held open (OwnerOnly): the data root (VELTO_HOME when set, else the XDG data folder's velto/),
// its Documents, and the pasteboard folder (VELTO_PASTEBOARDS, else the XDG data folder's
// velto-pasteboards/, outside the data root so that wiping it keeps the named pasteboards).
// Everything in them is opened by folder and name relative to the folder held open
// (OwnerOnly::openFile, writeFile, readFile), never by a path of its own; a library that opens
// files by name itself is given the folder's path, which no one but the user and root can change.
//
// Why the program may not keep its data where it is set to: the data root, its folders Documents
// and instance, and the pasteboard folder must each be a folder of the user's that no one else
// may write; the folders on the way to the data root and to the pasteboard folder must be the
// user's or root's and written by no one else (a sticky folder such as /tmp aside), and a link
// on the way the user's or root's, or another user could put a folder of his own in their place;
// the settings file must be the user's (or root's) and written by him alone; and no file of the
// program's names in those folders may belong to another user, who could read what is written
// into it or have put there what is read from it (such a file is not moved aside: it is his).
// Nothing is read from a refused data root and nothing is made in it, and no path of it is
// handed out: its folders are closed and their paths empty.
class DataRoot {
public:
    // The data root, made (0700) on first use when absent and looked at again once made; when it
    // exists, only the application's own files in it are made owner-only (once per process).
    static const OwnerOnly::Folder& dataRootFolder();
    // The data root's Documents, made as the data root is (and made again when it was removed):
    // the local databases and key files.
    static const OwnerOnly::Folder& documentsFolder();
    // The data root's instance (the single-instance link's lock and socket), made (0700) on
    // first use when absent; what it is, is the link's to judge (a folder closed to others).
    static const OwnerOnly::Folder& instanceFolder();
    // The pasteboard folder, made on first use when absent; what is there then is checked as at
    // the start: when it may not be used, the folder is not open (one log line) and no pasteboard
    // is kept.
    static const OwnerOnly::Folder& pasteboardFolder();

    // Why the data root may not be used, empty when it may.
    static QString refusal();
    // Refuses the data root for a reason found later (the settings file replaced while it was
    // read): its folders are closed.
    static void refuse(const QString& reason);

    // The data root as it is set (for messages), and as it was checked at the start, neither made
    // nor prepared (for reading the settings before anything is made).
    static QString named();
    static const OwnerOnly::Folder& checkedRoot();
    // The settings file velto.ini as it was looked at in the checked data root (a plain file
    // whose word may be taken); nothing when there is none or the data root may not be used.
    static std::optional<OwnerOnly::FileId> settingsFile();

    // Forgets what was checked and closes the folders, so the next call reads the environment
    // again (tests point VELTO_HOME at a fresh folder).
    static void reload();
};
