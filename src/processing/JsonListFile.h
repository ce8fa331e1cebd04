#pragma once

#include "processing/JsonStoreFile.h"
#include "processing/StoreJson.h"

#include <QJsonDocument>

#include <optional>
#include <vector>

namespace tavo {

// The JSON file of a personal store that is one list of records (T::toJson, T::fromJson): loading
// and saving whole, the rest (and the notification) left to the store.
template <class T> class JsonListFile {
public:
    explicit JsonListFile(QString path) : file_(std::move(path)) {}

    const QString& path() const { return file_.path(); }

    // The records in the file; none when there is no file, or when it could not be read (it is
    // then moved aside, see JsonStoreFile).
    std::vector<T> load() {
        std::optional<std::vector<T>> loaded = file_.template load<std::vector<T>>([](const QJsonDocument& document) {
            return StoreJson::decodeArray<T>(StoreJson::root(document), T::fromJson);
        });
        return loaded ? std::move(*loaded) : std::vector<T>{};
    }

    // Writes `records`; when it cannot, `records` become `before` again, so that what the file
    // holds is what the store serves, and the reason is returned.
    std::optional<QString> saveOrUndo(std::vector<T>& records, std::vector<T>&& before) {
        std::optional<QString> failure = file_.write(QJsonDocument(StoreJson::encodeArray(records)));
        if (failure) records = std::move(before);
        return failure;
    }
    // Writes `records` without telling anyone: the reason of a failure.
    std::optional<QString> write(const std::vector<T>& records) {
        return file_.write(QJsonDocument(StoreJson::encodeArray(records)));
    }
    // Writes `records`, telling the user once when it cannot.
    bool save(const std::vector<T>& records) { return file_.save(QJsonDocument(StoreJson::encodeArray(records))); }

private:
    JsonStoreFile file_;
};

} // namespace tavo
