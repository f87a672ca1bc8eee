// The app's folders are layered: screens include the store, the store includes the platform and
// the theme, and those include only the core. A screen may use another screen, but never both
// ways, and the editor's body never includes the editor around it. The QML folders keep the same
// order, with the kit under every screen. This test reads every include of the app's library and
// every folder import of its QML, and fails on one that runs the other way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::set<std::string> screens{"home", "editor", "drawer", "people", "goals", "settings"};
const std::set<std::string> base{"store", "platform", "theme", "kit", "quillet"};

// The folder a path of the library belongs to; the store's lists are the store.
std::string folderOf(const std::string& path) {
    if (path.rfind("editor/body/", 0) == 0) return "editor/body";
    return path.substr(0, path.find('/'));
}

// What a folder may include besides itself; nothing for a folder with no place in the layers.
std::optional<std::set<std::string>> allowedFrom(const std::string& folder) {
    if (folder == "platform" || folder == "theme" || folder == "kit") return std::set<std::string>{"quillet"};
    if (folder == "store") return std::set<std::string>{"platform", "theme", "quillet"};
    if (folder == "entry" || folder == "common") return base;
    if (folder == "editor/body") {
        std::set<std::string> allowed = base;
        allowed.insert("common");
        return allowed;
    }
    if (screens.count(folder)) {
        std::set<std::string> allowed = base;
        allowed.insert(screens.begin(), screens.end());
        allowed.insert({"common", "editor/body"});
        return allowed;
    }
    return std::nullopt;
}

struct Include {
    std::string file;
    std::string target;
};

// The includes that break the layers, one line each.
std::vector<std::string> offenders(const std::vector<Include>& includes) {
    std::vector<std::string> found;
    std::map<std::string, std::set<std::string>> screenEdges;
    for (const Include& include : includes) {
        const std::string from = folderOf(include.file);
        const std::string to = folderOf(include.target);
        if (from == to) continue;
        const auto allowed = allowedFrom(from);
        if (!allowed) {
            found.push_back(include.file + ": folder " + from + " has no place in the layers");
        } else if (!allowed->count(to)) {
            found.push_back(include.file + " includes " + include.target);
        }
        if (screens.count(from) && screens.count(to)) screenEdges[from].insert(to);
    }
    // Screens that reach each other through their includes.
    for (const auto& [from, targets] : screenEdges) {
        std::set<std::string> seen;
        std::vector<std::string> next(targets.begin(), targets.end());
        while (!next.empty()) {
            const std::string folder = next.back();
            next.pop_back();
            if (!seen.insert(folder).second) continue;
            if (folder == from) {
                found.push_back("screen " + from + " includes itself through another screen");
                break;
            }
            for (const std::string& target : screenEdges[folder])
                next.push_back(target);
        }
    }
    return found;
}

std::vector<Include> includesOf(const fs::path& root) {
    static const std::regex includeLine(R"(^\s*#\s*include\s+"([^"]+)\")");
    std::vector<Include> includes;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string file = fs::relative(entry.path(), root).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line))
            if (std::regex_search(line, match, includeLine)) includes.push_back({file, match[1]});
    }
    return includes;
}

// The folders the QML files under `root` import, each named as a path inside `root`; the
// window files at the root, which put the screens together, are left out.
std::vector<Include> qmlImportsOf(const fs::path& root) {
    static const std::regex importLine(R"re(^\s*import\s+"([^"]+)")re");
    std::vector<Include> imports;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".qml") continue;
        const fs::path file = fs::relative(entry.path(), root);
        if (!file.has_parent_path()) continue;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, match, importLine)) continue;
            const fs::path folder = (file.parent_path() / std::string(match[1])).lexically_normal();
            imports.push_back({file.generic_string(), (folder / "_").generic_string()});
        }
    }
    return imports;
}

TEST(IncludeLayers, CheckFindsIncludesAgainstTheLayers) {
    struct Case {
        const char* name;
        std::vector<Include> includes;
        size_t offences;
    };
    const std::vector<Case> cases{
        {"screen to store, platform, theme, core",
         {{"home/a.cpp", "store/app_store.h"},
          {"home/a.cpp", "platform/clipboard.h"},
          {"home/a.cpp", "theme/theme.h"},
          {"home/a.cpp", "quillet/text.h"}},
         0},
        {"the store and its lists",
         {{"store/app_store.h", "store/lists/item_list_model.h"},
          {"store/lists/item_list_model.h", "store/conversions.h"}},
         0},
        {"one screen using another one way", {{"editor/a.cpp", "home/b.h"}, {"home/b.cpp", "drawer/c.h"}}, 0},
        {"platform to store", {{"platform/a.cpp", "store/store_settings.h"}}, 1},
        {"platform to theme", {{"platform/a.cpp", "theme/theme.h"}}, 1},
        {"store to a screen", {{"store/list_loader.cpp", "drawer/drawer_view_model.h"}}, 1},
        {"store lists to a screen", {{"store/lists/a.h", "common/person_menu.h"}}, 1},
        {"entry to a screen", {{"entry/app_entry.cpp", "home/home_view_model.h"}}, 1},
        {"shared code to a screen", {{"common/a.cpp", "home/b.h"}}, 1},
        {"the body to its editor", {{"editor/body/a.cpp", "editor/b.h"}}, 1},
        {"two screens both ways", {{"home/a.cpp", "people/b.h"}, {"people/b.cpp", "home/a.h"}}, 2},
        {"three screens in a ring",
         {{"home/a.cpp", "drawer/b.h"}, {"drawer/b.cpp", "goals/c.h"}, {"goals/c.cpp", "home/a.h"}},
         3},
        {"a folder with no layer", {{"models/a.cpp", "store/app_store.h"}}, 1},
        {"qml screens and the body to the kit and the shared sheets",
         {{"home/HomeView.qml", "common/_"},
          {"home/HomeView.qml", "kit/_"},
          {"editor/body/A.qml", "common/_"}},
         0},
        {"the kit to the shared sheets", {{"kit/A.qml", "common/_"}}, 1},
        {"the shared sheets to a screen", {{"common/A.qml", "people/_"}}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offenders(c.includes).size(), c.offences) << c.name;
}

TEST(IncludeLayers, TheAppsLibraryKeepsItsLayers) {
    const std::vector<Include> includes = includesOf(QUILLET_APP_LIB_DIR);
    ASSERT_FALSE(includes.empty());
    std::string report;
    for (const std::string& line : offenders(includes))
        report += line + "\n";
    EXPECT_TRUE(report.empty()) << report;
}

TEST(IncludeLayers, TheAppsQmlFoldersKeepTheirLayers) {
    const std::vector<Include> imports = qmlImportsOf(QUILLET_APP_QML_DIR);
    ASSERT_FALSE(imports.empty());
    std::string report;
    for (const std::string& line : offenders(imports))
        report += line + "\n";
    EXPECT_TRUE(report.empty()) << report;
}

} // namespace
