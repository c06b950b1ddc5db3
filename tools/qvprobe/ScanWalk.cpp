#include "tools/qvprobe/ScanWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "tools/qvprobe/LongPath.h"
#include "tools/qvprobe/Probe.h"

namespace {

enum EntryKind {
    kEntry_File,
    kEntry_Folder,
    kEntry_Link,
    kEntry_Special,
    kEntry_Unknown,
};

// A folder on the way down, linked to its parent so that a link back to an
// ancestor is told from a folder reached twice by different paths.
struct FolderNode {
    dev_t mDevice;
    ino_t mInode;
    std::shared_ptr<const FolderNode> mParent;
};

// An open folder, shared by the subfolders waiting to be opened from it: the
// walk opens each folder relative to its parent, so no path it hands to the
// system grows with the depth of the tree.
struct FolderHandle {
    explicit FolderHandle(int aFd) : mFd(aFd) {}
    ~FolderHandle() { ::close(mFd); }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int mFd;
};

struct PendingFolder {
    std::string mPath;
    std::string mRelative;  // below the root, "" for the root itself
    std::shared_ptr<const FolderNode> mParent;
    std::shared_ptr<FolderHandle> mParentFolder;  // nullptr for a root
    std::string mName;                            // within the parent folder
};

struct Entry {
    std::string mName;
    EntryKind mKind;
    ino_t mInode;
};

const char* SpecialReason(mode_t aMode) {
    const char* reason = SpecialFileReason(aMode);
    return reason ? reason : "not a regular file";
}

EntryKind KindOfMode(mode_t aMode) {
    if (S_ISREG(aMode)) return kEntry_File;
    if (S_ISDIR(aMode)) return kEntry_Folder;
    if (S_ISLNK(aMode)) return kEntry_Link;
    return kEntry_Special;
}

EntryKind KindOfDirent(const struct dirent& aEntry) {
#ifdef _DIRENT_HAVE_D_TYPE
    switch (aEntry.d_type) {
        case DT_REG:
            return kEntry_File;
        case DT_DIR:
            return kEntry_Folder;
        case DT_LNK:
            return kEntry_Link;
        case DT_FIFO:
        case DT_CHR:
        case DT_BLK:
        case DT_SOCK:
            return kEntry_Special;
        default:
            break;
    }
#else
    (void)aEntry;
#endif
    return kEntry_Unknown;
}

std::string JoinPath(const std::string& aFolder, const std::string& aName) {
    if (aFolder.empty()) return aName;
    if (aFolder.back() == '/') return aFolder + aName;
    return aFolder + "/" + aName;
}

// "dir///" names the same folder as "dir", and output paths read better
// without the doubled slash.
std::string TrimSlashes(const std::string& aPath) {
    std::string path = aPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool AnyMatches(const std::vector<std::string>& aPatterns, const std::string& aRelative,
                bool afCaseSensitive) {
    for (const std::string& pattern : aPatterns) {
        if (ScanGlobMatches(pattern, aRelative, afCaseSensitive)) return true;
    }
    return false;
}

class Walker {
  public:
    Walker(const ScanWalkOptions& aOptions, ScanWalkSink& aSink)
        : mOptions(aOptions), mSink(aSink) {}

    void WalkRoot(const std::string& aRoot) {
        std::string root = TrimSlashes(aRoot);
        struct stat info;
        // Roots are followed whatever --follow-symlinks says, as find -H does.
        if (::stat(root.c_str(), &info) != 0) {
            mSink.OnUnreadable(root, std::strerror(errno));
            return;
        }
        if (S_ISREG(info.st_mode)) {
            mSink.OnFile(root);
            return;
        }
        if (!S_ISDIR(info.st_mode)) {
            mSink.OnUnreadable(root, SpecialReason(info.st_mode));
            return;
        }
        mPending.push_back({root, "", nullptr, nullptr, root});
        while (!mPending.empty()) {
            PendingFolder folder = std::move(mPending.back());
            mPending.pop_back();
            WalkFolder(folder);
        }
    }

    ScanWalkCounts mCounts;

  private:
    // A subfolder met as a folder is opened without following a link put in
    // its place since; a root, or a link followed on purpose, is followed.
    int OpenFolder(const PendingFolder& aFolder) {
        int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        if (!aFolder.mParentFolder) return OpenLongPath(aFolder.mPath, flags);
        if (!mOptions.mfFollowSymlinks) flags |= O_NOFOLLOW;
        int fd = ::openat(aFolder.mParentFolder->mFd, aFolder.mName.c_str(), flags);
        // Out of descriptors in a tree both wide and deep: open it by its path.
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) fd = OpenLongPath(aFolder.mPath, flags);
        return fd;
    }

    void WalkFolder(const PendingFolder& aFolder) {
        int fd = OpenFolder(aFolder);
        if (fd < 0) {
            mSink.OnUnreadable(aFolder.mPath, std::strerror(errno));
            return;
        }
        auto folder = std::make_shared<FolderHandle>(fd);
        struct stat info;
        if (::fstat(fd, &info) != 0) {
            mSink.OnUnreadable(aFolder.mPath, std::strerror(errno));
            return;
        }
        if (!EnterOnce(aFolder, info)) return;
        auto node = std::make_shared<const FolderNode>(
            FolderNode{info.st_dev, info.st_ino, aFolder.mParent});
        ++mCounts.mFolders;
        std::vector<Entry> entries;
        if (!ReadEntries(*folder, aFolder.mPath, entries)) return;
        std::vector<PendingFolder> subfolders;
        for (const Entry& entry : entries) {
            std::string path = JoinPath(aFolder.mPath, entry.mName);
            std::string relative = JoinPath(aFolder.mRelative, entry.mName);
            HandleEntry(entry, path, relative, node, folder, subfolders);
        }
        // Pushed in reverse so that the stack hands them out in name order.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
            mPending.push_back(std::move(*it));
        }
    }

    // Bind mounts and followed links can lead into a folder already walked;
    // entering it again would list its files twice or never end.
    bool EnterOnce(const PendingFolder& aFolder, const struct stat& aInfo) {
        if (mVisited.insert({aInfo.st_dev, aInfo.st_ino}).second) return true;
        for (const FolderNode* up = aFolder.mParent.get(); up; up = up->mParent.get()) {
            if (up->mDevice == aInfo.st_dev && up->mInode == aInfo.st_ino) {
                mSink.OnSkipped(aFolder.mPath, "loop: leads back to a folder above it");
                return false;
            }
        }
        mSink.OnSkipped(aFolder.mPath, "folder already scanned by another path");
        return false;
    }

    bool ReadEntries(const FolderHandle& aFolder, const std::string& aPath,
                     std::vector<Entry>& aEntries) {
        // The listing gets a descriptor of its own: the folder's stays open
        // for its subfolders and files.
        int listFd = ::dup(aFolder.mFd);
        DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
        if (!dir) {
            if (listFd >= 0) ::close(listFd);
            mSink.OnUnreadable(aPath, std::strerror(errno));
            return false;
        }
        std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
        errno = 0;
        while (const struct dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            aEntries.push_back({name, KindOfDirent(*entry), entry->d_ino});
            errno = 0;
        }
        if (errno != 0) {
            mSink.OnUnreadable(aPath, std::strerror(errno));
            return false;
        }
        std::sort(aEntries.begin(), aEntries.end(),
                  [](const Entry& a, const Entry& b) { return a.mName < b.mName; });
        return true;
    }

    void HandleEntry(const Entry& aEntry, const std::string& aPath, const std::string& aRelative,
                     const std::shared_ptr<const FolderNode>& aNode,
                     const std::shared_ptr<FolderHandle>& aFolder,
                     std::vector<PendingFolder>& aSubfolders) {
        int dirFd = aFolder->mFd;
        if (!mOptions.mfHidden && aEntry.mName[0] == '.') {
            ++mCounts.mFiltered;
            return;
        }
        if (AnyMatches(mOptions.mExcludes, aRelative, mOptions.mfCaseSensitiveGlob)) {
            ++mCounts.mFiltered;
            return;
        }
        EntryKind kind = aEntry.mKind;
        mode_t mode = 0;
        if (kind == kEntry_Unknown && !StatEntry(dirFd, aEntry.mName, aPath, false, kind, mode))
            return;
        if (kind == kEntry_Link) {
            if (!mOptions.mfFollowSymlinks) {
                ++mCounts.mLinksNotFollowed;
                return;
            }
            if (!StatEntry(dirFd, aEntry.mName, aPath, true, kind, mode)) return;
        }
        if (kind == kEntry_Folder) {
            aSubfolders.push_back({aPath, aRelative, aNode, aFolder, aEntry.mName});
            return;
        }
        if (!mOptions.mIncludes.empty() &&
            !AnyMatches(mOptions.mIncludes, aRelative, mOptions.mfCaseSensitiveGlob)) {
            ++mCounts.mFiltered;
            return;
        }
        if (kind == kEntry_File) {
            if (IsOwnFile(dirFd, aEntry)) {
                ++mCounts.mFiltered;
                return;
            }
            mSink.OnFile(aPath);
            return;
        }
        if (mode == 0) StatEntry(dirFd, aEntry.mName, aPath, false, kind, mode);
        if (mode != 0) mSink.OnUnreadable(aPath, SpecialReason(mode));
    }

    // The inode number from the listing rules out nearly every file without a
    // system call.
    bool IsOwnFile(int aDirFd, const Entry& aEntry) const {
        for (const auto& own : mOptions.mOwnFiles) {
            if (own.second != aEntry.mInode) continue;
            struct stat info;
            if (::fstatat(aDirFd, aEntry.mName.c_str(), &info, 0) == 0 &&
                info.st_dev == own.first && info.st_ino == own.second)
                return true;
        }
        return false;
    }

    bool StatEntry(int aDirFd, const std::string& aName, const std::string& aPath, bool afFollow,
                   EntryKind& aKind, mode_t& aMode) {
        struct stat info;
        int result = ::fstatat(aDirFd, aName.c_str(), &info, afFollow ? 0 : AT_SYMLINK_NOFOLLOW);
        if (result != 0) {
            mSink.OnUnreadable(aPath, std::strerror(errno));
            return false;
        }
        aMode = info.st_mode;
        aKind = KindOfMode(info.st_mode);
        return true;
    }

    const ScanWalkOptions& mOptions;
    ScanWalkSink& mSink;
    std::vector<PendingFolder> mPending;
    std::set<std::pair<dev_t, ino_t>> mVisited;
};

}  // namespace

bool ScanGlobMatches(const std::string& aPattern, const std::string& aRelativePath,
                     bool afCaseSensitive) {
    // Collections mix "Song.MP3" and "song.mp3": "*.mp3" takes both unless asked.
    int caseFold = afCaseSensitive ? 0 : FNM_CASEFOLD;
    if (aPattern.find('/') != std::string::npos) {
        return ::fnmatch(aPattern.c_str(), aRelativePath.c_str(), FNM_PATHNAME | caseFold) == 0;
    }
    size_t slash = aRelativePath.rfind('/');
    std::string name = slash == std::string::npos ? aRelativePath : aRelativePath.substr(slash + 1);
    return ::fnmatch(aPattern.c_str(), name.c_str(), caseFold) == 0;
}

ScanWalkCounts WalkScanRoots(const std::vector<std::string>& aRoots,
                             const ScanWalkOptions& aOptions, ScanWalkSink& aSink) {
    Walker walker(aOptions, aSink);
    for (const std::string& root : aRoots) walker.WalkRoot(root);
    return walker.mCounts;
}
