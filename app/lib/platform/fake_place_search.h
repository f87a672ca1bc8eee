#pragma once

#include "platform/place_search.h"

#include <utility>
#include <vector>

namespace quillet::app {

// Test double: records what was asked; the test answers when it likes.
class FakePlaceSearch : public PlaceSearch {
public:
    struct Reverse {
        double latitude;
        double longitude;
        ReverseHandler handler;
    };

    void search(const QString& fragment, SuggestionsHandler handler) override {
        searches.push_back(fragment);
        searchHandler = std::move(handler);
    }
    void reverse(double latitude, double longitude, ReverseHandler handler) override {
        reverses.push_back({latitude, longitude, std::move(handler)});
    }

    // Answers the latest search.
    void answer(const QList<PlaceSuggestion>& suggestions) {
        if (searchHandler) searchHandler(suggestions);
    }
    // Answers the oldest reverse lookup still open.
    void answerReverse(const std::optional<ReversePlace>& place) {
        if (reverses.empty()) return;
        const Reverse open = reverses.front();
        reverses.erase(reverses.begin());
        open.handler(place);
    }

    std::vector<QString> searches;
    SuggestionsHandler searchHandler;
    std::vector<Reverse> reverses;
};

} // namespace quillet::app
