/*
 * Turns libpulse's callback-style introspection requests into functions that return a value. Each
 * one takes the connection's lock, keeps a Reply on its stack, passes it to the callback as user
 * data and blocks in await() until the event thread has filled it. The callbacks copy what they
 * need, since libpulse's info structures last only for the call, and catch exceptions, which must
 * not unwind through C code. The lookups by name can also report an error code, chosen by
 * failureCode().
 */
#include "platform/pulse/PulseQueries.h"

#include <pulse/error.h>
#include <pulse/introspect.h>

namespace tavo::pulse {
namespace {

SourceDetails details(const pa_source_info& info) {
    SourceDetails source;
    source.name = QString::fromUtf8(info.name);
    // A missing or empty description falls back to the name, so there is something to show.
    source.description = info.description && *info.description ? QString::fromUtf8(info.description) : source.name;
    // A monitor carries the index of the sink it listens to; other sources carry the invalid
    // index.
    source.isMonitor = info.monitor_of_sink != PA_INVALID_INDEX;
    source.sampleSpec = info.sample_spec;
    return source;
}

// Why a lookup that found nothing found nothing.
int failureCode(PulseConnection& connection, bool done, bool failed) {
    // Tested first because a lost connection also ends the wait early and would otherwise pass for
    // a timeout.
    if (!connection.isReady()) return PA_ERR_CONNECTIONTERMINATED;
    if (failed) return pa_context_errno(connection.context());
    // A request that completed without an entry means no such object. One that did not complete
    // counts as a timeout, also when the wait was cancelled.
    return done ? PA_ERR_NOENTITY : PA_ERR_TIMEOUT;
}

// Shared between the waiting caller and the callback on the event thread. It may live on the
// caller's stack because await() has finished or cancelled the request before it returns.
template <typename Result> struct Reply {
    PulseConnection* connection = nullptr;
    Result result{};
    bool failed = false;
};

} // namespace

std::optional<std::vector<SourceDetails>> listSources(PulseConnection& connection) {
    PulseConnection::Lock lock(connection);
    Reply<std::vector<SourceDetails>> reply{&connection};
    // Called once per source with eol 0, then a last time without info: eol is positive at the end
    // of the list and negative on an error. Two sources therefore make three calls, and only the
    // third wakes the waiter.
    const auto callback = [](pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* r = static_cast<Reply<std::vector<SourceDetails>>*>(data);
        try {
            if (eol < 0) r->failed = true;
            if (info && eol == 0) r->result.push_back(details(*info));
        } catch (...) {
            r->failed = true;
        }
        if (eol != 0) r->connection->signal();
    };
    // An error reply completes the operation too, so await() alone does not prove success and the
    // failed flag is tested as well.
    if (!connection.await(pa_context_get_source_info_list(connection.context(), callback, &reply)) || reply.failed)
        return std::nullopt;
    // May be an empty list, which is an answer and differs from nothing.
    return reply.result;
}

std::optional<SourceDetails> sourceNamed(PulseConnection& connection, const QString& name, int* error) {
    PulseConnection::Lock lock(connection);
    Reply<std::optional<SourceDetails>> reply{&connection};
    const auto callback = [](pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* r = static_cast<Reply<std::optional<SourceDetails>>*>(data);
        try {
            if (eol < 0) r->failed = true;
            if (info && eol == 0) r->result = details(*info);
        } catch (...) {
            r->failed = true;
        }
        if (eol != 0) r->connection->signal();
    };
    const QByteArray utf8 = name.toUtf8();
    const bool done =
        connection.await(pa_context_get_source_info_by_name(connection.context(), utf8.constData(), callback, &reply));
    // All three are needed: the request completed, no error was flagged and an entry arrived. On
    // this path the caller's error variable is left untouched.
    if (done && !reply.failed && reply.result) return reply.result;
    if (error) *error = failureCode(connection, done, reply.failed);
    return std::nullopt;
}

std::optional<QString> defaultSinkName(PulseConnection& connection) {
    PulseConnection::Lock lock(connection);
    Reply<QString> reply{&connection};
    const auto callback = [](pa_context*, const pa_server_info* info, void* data) {
        auto* r = static_cast<Reply<QString>*>(data);
        try {
            if (info && info->default_sink_name) r->result = QString::fromUtf8(info->default_sink_name);
        } catch (...) {
            r->failed = true;
        }
        // Server info comes as a single reply with no end marker, so the first call already wakes
        // the waiter.
        r->connection->signal();
    };
    // An empty name counts as no default output, so a returned name is never empty.
    if (!connection.await(pa_context_get_server_info(connection.context(), callback, &reply)) || reply.failed ||
        reply.result.isEmpty())
        return std::nullopt;
    return reply.result;
}

std::optional<SinkDetails> sinkNamed(PulseConnection& connection, const QString& name, int* error) {
    PulseConnection::Lock lock(connection);
    Reply<std::optional<SinkDetails>> reply{&connection};
    const auto callback = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto* r = static_cast<Reply<std::optional<SinkDetails>>*>(data);
        try {
            if (eol < 0) r->failed = true;
            // libpulse gives the mute state as an int; any value but zero means muted.
            if (info && eol == 0) r->result = SinkDetails{QString::fromUtf8(info->name), info->mute != 0};
        } catch (...) {
            r->failed = true;
        }
        if (eol != 0) r->connection->signal();
    };
    const QByteArray utf8 = name.toUtf8();
    const bool done =
        connection.await(pa_context_get_sink_info_by_name(connection.context(), utf8.constData(), callback, &reply));
    if (done && !reply.failed && reply.result) return reply.result;
    if (error) *error = failureCode(connection, done, reply.failed);
    return std::nullopt;
}

// The result starts as false and turns true only on the server's confirmation. After a timeout,
// false does not prove that the mute state stayed as it was, because the request may already have
// reached the server.
bool setSinkMuted(PulseConnection& connection, const QString& name, bool muted) {
    PulseConnection::Lock lock(connection);
    Reply<bool> reply{&connection};
    const auto callback = [](pa_context*, int success, void* data) {
        auto* r = static_cast<Reply<bool>*>(data);
        r->result = success != 0;
        r->connection->signal();
    };
    const QByteArray utf8 = name.toUtf8();
    return connection.await(pa_context_set_sink_mute_by_name(connection.context(), utf8.constData(), muted ? 1 : 0,
                                                             callback, &reply)) &&
           reply.result;
}

} // namespace tavo::pulse
