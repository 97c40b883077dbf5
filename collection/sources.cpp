/*
 * Turns command words into sources, and sources into one flat playlist. SourcesFromWords settles
 * whether the words are one name or several; PlaylistOfSources then passes a file through as it
 * is, and lists a folder or an archive for AnimationsOf to pick from, which goes one level down
 * into the archives of a folder. Items carry words and captions, not open streams. A collection
 * that cannot be opened costs a note, and the rest still goes on.
 */
#include "collection/sources.h"

#include <sys/stat.h>

#include "collection/collection.h"
#include "collection/open_animation.h"

namespace {

// A file, a folder, an archive, or a member named ARCHIVE::MEMBER.
bool Exists(const std::string& name) {
    struct stat info {};
    if (name.empty()) return false;
    if (::stat(name.c_str(), &info) == 0) return true;
    std::string archive, member;
    // Only the archive part has to exist: GAMES.LZH::NONE.ESC passes here even if the archive
    // holds no such member, and fails when it is opened.
    return SplitMemberWord(name, &archive, &member);
}

}  // namespace

std::string BaseName(const std::string& path) {
    std::string trimmed = path;
    // The size test keeps back() off an empty string and leaves "/" as it is; its base name then
    // comes out empty.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool IsCollection(const std::string& name) {
    return !name.empty() && KindOfSource(name) != SourceKind::File;
}

std::vector<std::string> SourcesFromWords(const std::vector<std::string>& words) {
    std::string joined;
    for (size_t i = 0; i < words.size(); ++i)
        joined += (i == 0 ? "" : " ") + words[i];
    // The joined name is tried first: "MY" and "SHOW.ESC" are one source if "MY SHOW.ESC" exists,
    // even when both words exist too. No words at all give one empty source, not an empty list.
    if (words.size() <= 1 || Exists(joined)) return {joined};
    for (const std::string& word : words) {
        if (!Exists(word)) return {joined};
    }
    return words;
}

bool SourcesMakePlaylist(const std::vector<std::string>& sources) {
    return sources.size() > 1 || (sources.size() == 1 && IsCollection(sources[0]));
}

std::vector<CollectionItem> AnimationsOf(const Collection& collection, bool all,
                                         std::vector<std::string>* notes) {
    std::vector<CollectionItem> items;
    const bool folder = collection.kind == SourceKind::Folder;
    // A folder's archives are opened below, not noted as left out.
    std::vector<bool> chosen(collection.members.size(), false);
    for (size_t index : PlaylistOf(collection, all, folder ? nullptr : notes))
        chosen[index] = true;
    // Walking all the members, not just the chosen ones, keeps the collection's order: A.ESC,
    // B.LZH, C.ESC gives A.ESC, the animations in B.LZH, then C.ESC.
    for (size_t i = 0; i < collection.members.size(); ++i) {
        const Member& m = collection.members[i];
        if (chosen[i]) {
            items.push_back(
                CollectionItem{MemberWord(collection, m, false), m.name, m.shown, m.size});
            continue;
        }
        if (!folder || !m.archive) continue;
        // An archive in a folder: its animations, named through it.
        const std::string path = MemberWord(collection, m, false);
        const std::string shownPath = MemberWord(collection, m, true);
        Collection inner;
        std::string error;
        // Asked before opening, so that a member marked as an archive but of another kind gets its
        // own message.
        if (KindOfSource(path) != SourceKind::Archive) {
            if (notes != nullptr)
                notes->push_back(shownPath + ": an archive of a kind that is not opened");
            continue;
        }
        if (!OpenCollection(path, &inner, &error)) {
            if (notes != nullptr) notes->push_back(shownPath + ": " + error);
            continue;
        }
        // Collected apart from notes, which may be null, and added after the problems of the
        // archive itself.
        std::vector<std::string> own;
        const size_t before = items.size();
        for (size_t index : PlaylistOf(inner, all, &own)) {
            const Member& in = inner.members[index];
            // The word leads through the archive's full path, while both names start at the
            // archive's name within the folder.
            items.push_back(CollectionItem{MemberWord(inner, in, false), m.name + "::" + in.name,
                                           m.shown + "::" + in.shown, in.size, true});
        }
        if (notes != nullptr) {
            for (const std::string& problem : inner.problems)
                notes->push_back(shownPath + ": " + problem);
            notes->insert(notes->end(), own.begin(), own.end());
            // An unchanged count means that this archive added nothing, whatever came before it.
            if (items.size() == before)
                notes->push_back(shownPath + (all ? ": an archive with no files in it"
                                                  : ": an archive with no .ESC file in it"));
        }
    }
    return items;
}

std::vector<PlaylistItem> PlaylistOfSources(const std::vector<std::string>& sources, bool all,
                                            std::vector<std::string>* problems) {
    std::vector<PlaylistItem> items;
    for (const std::string& source : sources) {
        // Existence is not tested here, so a missing file that gets this far fails only when it is
        // opened to play.
        if (!IsCollection(source)) {
            items.push_back(PlaylistItem{source, "", source});
            continue;
        }
        Collection collection;
        std::string error;
        if (!OpenCollection(source, &collection, &error)) {
            if (problems != nullptr) problems->push_back(source + ": " + error);
            continue;
        }
        std::vector<std::string> notes;
        const std::vector<CollectionItem> chosen = AnimationsOf(collection, all, &notes);
        if (problems != nullptr) {
            for (const std::string& problem : collection.problems)
                problems->push_back(ShownName(source) + ": " + problem);
            // These go in without the source in front, as AnimationsOf already puts the archive's
            // path before the notes it writes itself.
            problems->insert(problems->end(), notes.begin(), notes.end());
        }
        // The caption names a member by the collection's own name and the
        // member's path in it: GAMES.LZH::OPENING.ESC, ANIMS/SUB/ONE.ESC,
        // ANIMS/GAMES.LZH::OPENING.ESC.
        const char* separator = collection.kind == SourceKind::Archive ? "::" : "/";
        // Captions can repeat, as for A/X.LZH and B/X.LZH with members of the same name; item.word
        // still tells them apart.
        for (const CollectionItem& item : chosen)
            items.push_back(
                PlaylistItem{item.word, item.member, BaseName(source) + separator + item.shown});
    }
    return items;
}
