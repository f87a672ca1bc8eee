/*
 * Turns an item's link into a full person by trying the loaded people, then the repository, then
 * the link's own fields, so a link whose person is gone still gives something to show. The tap
 * handler builds on that lookup.
 */
#include "common/linked_person_resolver.h"

#include "store/app_store.h"
#include "store/conversions.h"

namespace quillet::app {

Person LinkedPersonResolver::resolveLinkedPerson(const ItemPersonLink& link, const std::vector<Person>& people,
                                                 QuilletRepository& repo) {
    for (const Person& person : people)
        if (person.id == link.id) return person;
    // The loaded list is searched first, which spares a storage read when the person is there.
    try {
        if (auto stored = repo.getPerson(link.id)) return std::move(*stored);
    } catch (const std::exception&) {
        // Dropped on purpose: the link itself still makes a usable person.
    }
    return Person{.id = link.id,
                  .name = link.name.empty() ? std::string("Contact") : link.name,
                  .aliases = {},
                  .note = {},
                  .phone = link.phone,
                  .org = link.org,
                  .appleContactId = {}};
}

Person LinkedPersonResolver::resolveLinkedPerson(const ItemPersonLink& link, const AppStore& store) {
    return resolveLinkedPerson(link, store.people(), store.repo());
}

std::optional<Person> LinkedPersonResolver::handleHomePersonTap(const ItemPersonLink& link, AppStore& store) {
    Person person = resolveLinkedPerson(link, store);
    // An empty result tells the caller that the tap is dealt with; a returned person is still to
    // be opened.
    if (!person.phone.empty()) {
        store.openWhatsApp(qs(person.phone));
        return std::nullopt;
    }
    return person;
}

} // namespace quillet::app
