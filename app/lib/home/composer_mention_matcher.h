#pragma once

#include "home/composer_suggestion.h"
#include "platform/apple_contact_candidate.h"

#include <QList>
#include <string>
#include <vector>
#include <quillet/person.h>

namespace quillet::app {

// The mention strip's matching: stored people whose name, organisation, phone or aliases hold the
// query, then device contacts that hold it and are none of those people (same contact id or phone).
// The lower-cased search texts are made once per list, not per keystroke.
class ComposerMentionMatcher {
public:
    static constexpr std::size_t maxPeople = 8;
    static constexpr std::size_t maxContacts = 6;

    void setPeople(const std::vector<Person>& people);
    void setContacts(const QList<AppleContactCandidate>& contacts);

    // `query` comes lower-cased; an empty one matches everyone.
    std::vector<ComposerSuggestion> suggestions(const std::string& query) const;

private:
    struct Entry {
        std::string haystack;
        std::size_t index;
    };
    std::vector<Person> people_;
    std::vector<Entry> peopleIndex_;
    QList<AppleContactCandidate> contacts_;
    std::vector<std::string> contactIds_;
    std::vector<std::string> contactPhones_;
    std::vector<std::string> contactHaystacks_;
};

} // namespace quillet::app
