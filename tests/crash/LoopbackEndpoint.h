/** A small HTTP server of the upload tests on 127.0.0.1 with an ephemeral port: it records every
    request (method, path, headers, body) and answers from a script, one answer per request in order.
    After the script it closes each connection without an answer. "Expect: 100-continue" is answered
    with "100 Continue" before the body is read.

    Every loop is bounded: the accept loop ends when the server is destroyed, and each request is read
    for at most a few seconds and at most maxRequestBytes.
*/
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quelvora::test::crash
{
    struct ScriptedAnswer
    {
        int status = 200;
        std::string body;           ///< "{report_id}" is replaced by the request's "report_id"
        std::string extraHeaders;   ///< whole header lines, each ending in CR LF
    };

    /** A confirmation of the report the request carries. */
    inline ScriptedAnswer confirmation() { return { 200, R"({"ok":true,"report_id":"{report_id}"})", {} }; }

    struct RecordedRequest
    {
        std::string method, path, body;
        std::map<std::string, std::string> headers;   ///< names in lower case, values trimmed
        std::string reportId;                         ///< the body's "report_id", when it is JSON
    };

    class LoopbackEndpoint
    {
    public:
        static constexpr size_t maxRequestBytes = 1 << 20;

        explicit LoopbackEndpoint (std::vector<ScriptedAnswer> script);
        ~LoopbackEndpoint();

        LoopbackEndpoint (const LoopbackEndpoint&) = delete;
        LoopbackEndpoint& operator= (const LoopbackEndpoint&) = delete;

        /** "http://127.0.0.1:" and the port. */
        std::string base() const;

        std::vector<RecordedRequest> requests() const;

        /** The report identifiers of the requests so far, in order. */
        std::vector<std::string> reportIds() const;

        /** Waits until that many requests have arrived or the time has run out; true when they have. */
        bool waitForRequests (size_t count, int timeoutMs) const;

    private:
        void serve();
        void answer (int connection);

        int listener = -1;
        int port = 0;
        std::vector<ScriptedAnswer> script;
        std::atomic<bool> stopping { false };
        mutable std::mutex lock;
        std::vector<RecordedRequest> recorded;   // guarded by lock; the server thread writes, tests read
        std::thread thread;
    };
}
