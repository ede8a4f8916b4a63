/*
 * Resolves a message id in two steps: a compiled-in table first, then the executable's string
 * resources, with a fixed text when both fail. Table texts are literals and are read without a
 * lock. Resource texts are copied into a process-wide linked list guarded by one mutex, so a
 * repeated request for an id gets the same pointer back. Nothing is removed from that list, so a
 * returned pointer stays valid without the caller owning it.
 */
#include "framework/strings/message_catalogue.h"

#include "framework/platform/string_resource.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The table is not sorted by id (18012 stands after 18024), so lookup has to be linear. A new
// entry may go anywhere before the closing one; if an id occurred twice, the first entry would
// win.
struct MessageEntry {
    int32_t id;
    const char* text;
};

// Ended by the entry without a text.
const MessageEntry kMessages[] = {
    {18009, "This file is already in use by an application. It can therefore not be "
            "overwritten. Please use another name."},
    {18025, "%s\nThis file could not be accessed. It is already in use by some other application. "
            "This application must be finished before the file can be accessed"},
    {18010, "A file with this name already exists. Do you want to make a backup of this file "
            "before saving the new one? (In the backup, the first letter in the extension will be "
            "changed to a ~)?"},
    {18011, "The backup file could not be created! The whole operation has been canceled and your "
            "file has not been saved!"},
    {18000, "%s\nAn error occurred. This file could not be opened."},
    {18001, "An error occurred. The file could not be deleted."},
    {18002, "The program was unable to read properly %s. If this problem persists, please check "
            "the integrity of the disk, it might be damaged."},
    {18003, "The program was unable to write properly to this drive/partition. If this problem "
            "persists, please check the integrity of the disk, it might be damaged."},
    {18004, "The program was unable to seek properly on this drive/partition. If this problem "
            "persists, please check the integrity of the disk, it might be damaged."},
    {18005, "An error occurred. The file could not be resized."},
    {18006, "An error occurred. The file could not be copied."},
    {18018, "An error occurred. The directory could not be created."},
    {18007, "An unknown error occurred. The file could not be moved."},
    {18008, "Invalid directory name."},
    {18013,
     "The file could not be renamed. Please make sure that the disk is not write protected."},
    {18037, "The file could not be renamed because the new location is on a different volume."},
    {18014, "This disk partition could not be accessed. If it is a CD-ROM or a removable disk, "
            "make sure the disk is inserted properly."},
    {18015, "The partition could not be given a label. Make sure the disk is not write protected."},
    {18016, "%s\nAn error occurred. This file could not be created."},
    {18017, "An unknown error occurred. The file attributes could not be set."},
    {18019, "There is not enough disk space on partition %s."},
    {18020, "An error occurred. The file could not be uncompressed/copied."},
    {18021, "Unknown file error: Unable to create mapped file."},
    {18026,
     "File error caused by lack of space in the virtual memory file. Please increase the size of "
     "the virtual memory file in the Windows' Control Panel (Virtual Memory settings)."},
    {18023, "It is not possible to increase the database size. The disk is probably full."},
    {18022, "Serious error. It is not possible to increase the database size. You must close the "
            "file now!"},
    {18024, "This file is of the wrong type."},
    {18012, "File error"},
    {18036, "An error has occured. The file could not be written successfully."},
    {18034, "Application not found."},
    {18031, "cents"},
    {18029, "Undo: "},
    {18030, "Do: "},
    {0, nullptr},
};

// The loader is told one byte less than the buffer holds, so 999 of the 1000 bytes can be filled.
constexpr int32_t kResourceBufferSize = 1000;
constexpr int32_t kResourceLimit = 999;

const char* BuiltInText(int32_t id) {
    // The loop ends on the null text, not on the id, so a request for id 0 runs off the table like
    // an unknown id and returns null.
    for (const MessageEntry* entry = kMessages; entry->text; ++entry)
        if (entry->id == id)
            return entry->text;
    return nullptr;
}

// The copies of string resources handed out so far, one per id, kept for
// the life of the process.
struct ResourceCopy {
    // New copies go in at the head. `text` must stay the last field: its characters run on past
    // the declared single element into the rest of the allocated block.
    ResourceCopy* next;
    int32_t id;
    char text[1];
};

// Guards the list head and its links.
std::mutex gResourceCopiesLock;
ResourceCopy* gResourceCopies = nullptr;

// Call with gResourceCopiesLock held. It does not lock by itself, because std::mutex is not
// recursive and ResourceText already holds it.
const char* KnownCopy(int32_t id) {
    for (const ResourceCopy* copy = gResourceCopies; copy; copy = copy->next)
        if (copy->id == id)
            return copy->text;
    return nullptr;
}

// The copy of the executable's string resource, made at its first request, or
// null when there is none (or no memory for the copy).
const char* ResourceText(int32_t id) {
    // Held across lookup, load and insertion: if it were dropped in between, two threads asking
    // for the same new id could each add a copy.
    std::lock_guard<std::mutex> hold(gResourceCopiesLock);
    if (const char* known = KnownCopy(id))
        return known;
    char buffer[kResourceBufferSize];
    int32_t length =
        platform::LoadOwnStringResource(static_cast<uint32_t>(id), buffer, kResourceLimit);
    // A failed load leaves no mark in the list, so the next request for this id asks the platform
    // again.
    if (length <= 0)
        return nullptr;
    // Sized from the offset of `text` plus the characters and a terminator: a length of 5 takes
    // the offset plus 6 bytes.
    auto* copy = static_cast<ResourceCopy*>(
        std::malloc(offsetof(ResourceCopy, text) + static_cast<size_t>(length) + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy->text, buffer, static_cast<size_t>(length));
    // The terminator is written here, so the copy does not depend on the loader having left one in
    // the buffer.
    copy->text[length] = 0;
    copy->id = id;
    copy->next = gResourceCopies;
    gResourceCopies = copy;
    return copy->text;
}

} // namespace

// The table is asked first, so a string resource with the same id as a table entry is not reached.
const char* GetMessageText(int32_t id) {
    if (const char* text = BuiltInText(id))
        return text;
    if (const char* text = ResourceText(id))
        return text;
    return "***";
}
