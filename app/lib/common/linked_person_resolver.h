#pragma once

#include <optional>
#include <vector>
#include <quillet/records.h>
#include <quillet/repository.h>

namespace quillet::app {

class AppStore;

// How a person linked to an item becomes a full person: the rows' person pill, its menu and the
// person editor all go through here.
class LinkedPersonResolver {
public:
    LinkedPersonResolver() = delete;

    // The loaded person with the link's id, else the stored one (a storage error counts as not
    // found), else a person made from the link ("Contact" when it has no name); nothing is stored.
    static Person resolveLinkedPerson(const ItemPersonLink& link, const std::vector<Person>& people,
                                      QuilletRepository& repo);
    static Person resolveLinkedPerson(const ItemPersonLink& link, const AppStore& store);

    // A tap on a linked person: WhatsApp when the resolved person has a number; otherwise the
    // person to open in the editor, so a number can be added. The link's own phone is not used.
    static std::optional<Person> handleHomePersonTap(const ItemPersonLink& link, AppStore& store);
};

} // namespace quillet::app
