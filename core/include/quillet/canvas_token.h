#pragma once

// The inline objects of an item's body markup and the pieces a body splits into.

#include <string>
#include <variant>

namespace quillet {

// One inline token of the canvas markup: an attached file, a tag word, a goal, a place or a person.
struct CanvasToken {
    enum class Kind { file, tag, goal, location, person };

    struct File {
        std::string attachmentId;
        std::string fileName;
    };
    struct Tag {
        std::string command;
        std::string arg; // "" when there is none
    };
    struct Goal {
        std::string goalId;
        std::string title;
    };
    struct Location {
        std::string label;
        std::string target; // coordinates, a maps link or a search text; "" when there is none
    };
    struct Person {
        std::string personId;
        std::string name;
    };

    // Alternatives in the order of Kind.
    std::variant<File, Tag, Goal, Location, Person> value;

    static CanvasToken file(std::string attachmentId, std::string fileName);
    static CanvasToken tag(std::string command, std::string arg = {});
    static CanvasToken goal(std::string goalId, std::string title);
    static CanvasToken location(std::string label, std::string target = {});
    static CanvasToken person(std::string personId, std::string name);

    Kind kind() const { return static_cast<Kind>(value.index()); }

    // The written markup. Every token is written so that it reads back as a token of the same kind:
    // only characters that would end a field early are replaced, an empty name or title gets a
    // placeholder, a tag command is written lower case. A file or goal without identifier and a
    // tag without command write nothing; a person without id is written as "@name" text.
    std::string markdownString() const;
    // The chip label.
    std::string displayLabel() const;
    // The chip colour, "#RRGGBB".
    std::string colorHex() const;

    // Same alternative and canonically equal texts.
    friend bool operator==(const CanvasToken& a, const CanvasToken& b);
};

// A piece of canvas text: plain text or one token.
struct CanvasSegment {
    enum class Kind { text, token };

    std::variant<std::string, CanvasToken> value;

    static CanvasSegment text(std::string text) { return CanvasSegment{std::move(text)}; }
    static CanvasSegment token(CanvasToken token) { return CanvasSegment{std::move(token)}; }

    Kind kind() const { return static_cast<Kind>(value.index()); }

    friend bool operator==(const CanvasSegment& a, const CanvasSegment& b);
};

} // namespace quillet
