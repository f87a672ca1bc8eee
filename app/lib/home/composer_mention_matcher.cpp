/*
 * Builds lower-cased search texts when a list is set, then answers each query by plain substring
 * search over them. People are scanned first, and the phones and contact ids of those that match
 * decide which device contacts are left out. Both lists keep the order they were given in, with
 * people ahead of contacts.
 */
#include "home/composer_mention_matcher.h"

#include "store/conversions.h"

#include <unordered_set>
#include <quillet/text.h>

namespace quillet::app {

void ComposerMentionMatcher::setPeople(const std::vector<Person>& people) {
    people_ = people;
    peopleIndex_.clear();
    peopleIndex_.reserve(people_.size());
    for (std::size_t i = 0; i < people_.size(); ++i) {
        const Person& p = people_[i];
        // The spaces keep neighbouring fields apart: "ann" and "acme" joined this way do not match
        // "nac".
        std::string joined = p.name + " " + p.org + " " + p.phone;
        for (const std::string& alias : p.aliases) joined += " " + alias;
        peopleIndex_.push_back({text::lowercased(joined), i});
    }
}

void ComposerMentionMatcher::setContacts(const QList<AppleContactCandidate>& contacts) {
    contacts_ = contacts;
    // These three lists run parallel to contacts_, and suggestions() reads all four with one
    // index, so they are cleared and filled together.
    contactIds_.clear();
    contactPhones_.clear();
    contactHaystacks_.clear();
    for (const AppleContactCandidate& c : contacts_) {
        contactIds_.push_back(c.id.toStdString());
        contactPhones_.push_back(c.phone.toStdString());
        contactHaystacks_.push_back(text::lowercased(
            (c.name + QLatin1Char(' ') + c.nickname + QLatin1Char(' ') + c.org + QLatin1Char(' ') + c.phone)
                .toStdString()));
    }
}

std::vector<ComposerSuggestion> ComposerMentionMatcher::suggestions(const std::string& query) const {
    std::vector<ComposerSuggestion> out;
    // Every matching person counts for the exclusions, also beyond the ones shown.
    std::unordered_set<std::string_view> phones;
    // The views in both sets point into people_, which stays unchanged during this const call.
    std::unordered_set<std::string_view> contactIds;
    std::size_t shownPeople = 0;
    for (const Entry& entry : peopleIndex_) {
        if (!query.empty() && entry.haystack.find(query) == std::string::npos) continue;
        const Person& p = people_[entry.index];
        if (!p.phone.empty()) phones.insert(p.phone);
        if (!p.appleContactId.empty()) contactIds.insert(p.appleContactId);
        if (shownPeople < maxPeople) {
            out.push_back({ComposerSuggestion::Kind::person, qs(p.name), qs(p.org), {}});
            ++shownPeople;
        }
    }
    std::size_t shownContacts = 0;
    for (qsizetype i = 0; i < contacts_.size() && shownContacts < maxContacts; ++i) {
        const std::size_t at = std::size_t(i);
        if (contactIds.contains(contactIds_[at])) continue;
        // Phones are compared character by character, so other spacing makes another phone. A
        // person who does not match the query excludes no contact.
        if (!contactPhones_[at].empty() && phones.contains(contactPhones_[at])) continue;
        if (!query.empty() && contactHaystacks_[at].find(query) == std::string::npos) continue;
        const AppleContactCandidate& c = contacts_[i];
        out.push_back({ComposerSuggestion::Kind::contact, c.name, c.org, c});
        ++shownContacts;
    }
    return out;
}

} // namespace quillet::app
