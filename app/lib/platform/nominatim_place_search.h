#pragma once

#include "platform/place_search.h"
#include "platform/scheduler.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrlQuery>
#include <deque>
#include <functional>
#include <memory>

class QNetworkReply;

namespace quillet::app {

// Place search over a Nominatim-compatible HTTP server. The server URL is read for every request
// (empty: nothing is sent and nothing is found). Typing is debounced, requests are spaced at least
// a second apart as the public servers ask, and replies are capped in time and size.
class NominatimPlaceSearch : public QObject, public PlaceSearch {
    Q_OBJECT

public:
    static constexpr int debounceMs = 400;
    static constexpr int minimumSpacingMs = 1000;
    static constexpr int timeoutMs = 10000;
    static constexpr qint64 maximumReplyBytes = 1024 * 1024;

    NominatimPlaceSearch(std::shared_ptr<Scheduler> scheduler, std::function<QString()> serverURL,
                         QObject* parent = nullptr);
    ~NominatimPlaceSearch() override;

    void search(const QString& fragment, SuggestionsHandler handler) override;
    void reverse(double latitude, double longitude, ReverseHandler handler) override;

    // Parsers of the server's jsonv2 replies; absent for a reply that is not valid.
    static std::optional<QList<PlaceSuggestion>> parseSearch(const QByteArray& body);
    static std::optional<ReversePlace> parseReverse(const QByteArray& body);

private:
    // A request waiting for its turn; `send` returns false when it sent nothing.
    struct Pending {
        std::function<bool()> send;
        bool isSearch = false;
    };

    void enqueue(Pending pending);
    void pump();
    // Sends GET `path` with `query` under the server URL; `done` gets the body, or nothing on any
    // failure. Returns false when there is no server to ask.
    bool get(const QString& path, QUrlQuery query, std::function<void(std::optional<QByteArray>)> done);
    void later(std::function<void()> task);

    std::shared_ptr<Scheduler> scheduler_;
    std::function<QString()> serverURL_;
    QNetworkAccessManager network_{this};
    std::deque<Pending> queue_;
    Scheduler::TimerId debounceTimer_ = 0;
    Scheduler::TimerId spacingTimer_ = 0;
    // Searches started; a reply counts only while its number is the latest.
    quint64 searchGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillet::app
