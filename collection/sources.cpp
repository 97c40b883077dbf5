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
    return SplitMemberWord(name, &archive, &member);
}

}  // namespace

std::string BaseName(const std::string& path) {
    std::string trimmed = path;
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
    if (words.size() <= 1 || Exists(joined)) return {joined};
    for (const std::string& word : words) {
        if (!Exists(word)) return {joined};
    }
    return words;
}

bool SourcesMakePlaylist(const std::vector<std::string>& sources) {
    return sources.size() > 1 || (sources.size() == 1 && IsCollection(sources[0]));
}

std::vector<PlaylistItem> PlaylistOfSources(const std::vector<std::string>& sources, bool all,
                                            std::vector<std::string>* problems) {
    std::vector<PlaylistItem> items;
    for (const std::string& source : sources) {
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
        const std::vector<size_t> chosen = PlaylistOf(collection, all, &notes);
        if (problems != nullptr) {
            problems->insert(problems->end(), collection.problems.begin(),
                             collection.problems.end());
            problems->insert(problems->end(), notes.begin(), notes.end());
        }
        // The caption names a member by the collection's own name and the
        // member's path in it: GAMES.LZH::OPENING.ESC, ANIMS/SUB/ONE.ESC.
        const char* separator = collection.kind == SourceKind::Archive ? "::" : "/";
        for (size_t index : chosen) {
            const Member& member = collection.members[index];
            items.push_back(PlaylistItem{MemberWord(collection, member, false), member.name,
                                         BaseName(source) + separator + member.shown});
        }
    }
    return items;
}
