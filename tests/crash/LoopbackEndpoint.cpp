/*
 * Serves scripted HTTP answers on a loopback socket from a single background thread. The
 * constructor binds and listens, learns the port and starts serve(), which takes one connection at
 * a time and passes it to answer(). That reads one request, appends it to the shared record under
 * the lock and sends the script entry with the same index. Callers on other threads get copies of
 * the record made under that lock. The destructor raises a flag that both loops look at between
 * short polls, and joins the thread before it closes the listening socket.
 */
#include "tests/crash/LoopbackEndpoint.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quelvora::test::crash
{
    namespace
    {
        constexpr int pollStepMs = 50;
        constexpr int requestTimeoutMs = 5000;

        std::string trimmed (const std::string& text)
        {
            // A carriage return is dropped only at the end: the head is split at line feeds, so "
            // 42\r" arrives here and leaves as "42".
            const auto first = text.find_first_not_of (" \t");
            const auto last = text.find_last_not_of (" \t\r");
            return first == std::string::npos ? std::string() : text.substr (first, last - first + 1);
        }

        std::string lowerCase (std::string text)
        {
            for (auto& c : text)
                c = (char) std::tolower ((unsigned char) c);

            return text;
        }

        void sendAll (int connection, const std::string& bytes)
        {
            size_t sent = 0;

            while (sent < bytes.size())
            {
                // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
                // peer that has already closed into an error return; otherwise SIGPIPE would end
                // the whole test program.
                const auto written = ::send (connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

                if (written <= 0)
                    return;

                sent += (size_t) written;
            }
        }

        const char* reasonOf (int status)
        {
            switch (status)
            {
                case 200: return "OK";
                case 302: return "Found";
                case 400: return "Bad Request";
                case 429: return "Too Many Requests";
                case 503: return "Service Unavailable";
                default:  return "Status";
            }
        }
    }

    LoopbackEndpoint::LoopbackEndpoint (std::vector<ScriptedAnswer> answers)
        : script (std::move (answers))
    {
        // Close-on-exec keeps the programs a test starts from inheriting the socket and holding
        // the port open after this server is gone.
        listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free one, which getsockname reads back below, so servers
        // running side by side do not collide.
        address.sin_port = 0;

        socklen_t length = sizeof (address);

        // The steps depend on each other and stop at the first failure. Then no thread starts and
        // the port stays 0, while the destructor still closes a socket that was opened.
        if (listener < 0
            || ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
            || ::listen (listener, 16) != 0
            || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
            return;

        port = ntohs (address.sin_port);
        thread = std::thread ([this] { serve(); });
    }

    LoopbackEndpoint::~LoopbackEndpoint()
    {
        stopping = true;

        if (thread.joinable())
            thread.join();

        if (listener >= 0)
            ::close (listener);
    }

    std::string LoopbackEndpoint::base() const
    {
        return "http://127.0.0.1:" + std::to_string (port);
    }

    std::vector<RecordedRequest> LoopbackEndpoint::requests() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return recorded;
    }

    std::vector<std::string> LoopbackEndpoint::reportIds() const
    {
        std::vector<std::string> ids;

        for (const auto& request : requests())
            ids.push_back (request.reportId);

        return ids;
    }

    bool LoopbackEndpoint::waitForRequests (size_t count, int timeoutMs) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        // The count is tested before the deadline, so a timeout of 0 still succeeds when the
        // requests are already there. Success means recorded, not answered: answer() records first
        // and replies afterwards.
        while (requests().size() < count)
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return true;
    }

    void LoopbackEndpoint::serve()
    {
        while (! stopping)
        {
            pollfd waiting { listener, POLLIN, 0 };

            if (::poll (&waiting, 1, pollStepMs) <= 0)
                continue;

            // An accepted socket does not take over close-on-exec from the listener, so it is
            // asked for again here.
            const auto connection = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

            if (connection < 0)
                continue;

            answer (connection);
            ::close (connection);
        }
    }

    void LoopbackEndpoint::answer (int connection)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (requestTimeoutMs);
        std::string received;
        size_t headerEnd = std::string::npos, bodyLength = 0;
        bool continued = false;
        RecordedRequest request;

        // Reads until the head and the whole body are in, the peer stops, or a bound is reached.
        for (;;)
        {
            // The assignment inside the condition makes the head be parsed once, however many more
            // rounds the body takes.
            if (headerEnd == std::string::npos && (headerEnd = received.find ("\r\n\r\n")) != std::string::npos)
            {
                std::istringstream head (received.substr (0, headerEnd));
                std::string line;
                std::getline (head, line);
                std::istringstream requestLine (line);
                requestLine >> request.method >> request.path;

                while (std::getline (head, line))
                    if (const auto colon = line.find (':'); colon != std::string::npos)
                        request.headers[lowerCase (line.substr (0, colon))] = trimmed (line.substr (colon + 1));

                if (const auto it = request.headers.find ("content-length"); it != request.headers.end())
                    bodyLength = (size_t) std::stoul (it->second);
            }

            if (headerEnd != std::string::npos)
            {
                if (! continued && lowerCase (request.headers["expect"]) == "100-continue")
                {
                    sendAll (connection, "HTTP/1.1 100 Continue\r\n\r\n");
                    continued = true;
                }

                // The 4 is the blank line's CR LF CR LF: with the head ending at 100 and a body of
                // 20 bytes, the request is complete at 124 bytes.
                if (received.size() >= headerEnd + 4 + bodyLength)
                    break;
            }

            // Leaving here drops the unfinished request without recording it, so the record holds
            // complete requests only.
            if (received.size() > maxRequestBytes || std::chrono::steady_clock::now() >= deadline || stopping)
                return;

            pollfd readable { connection, POLLIN, 0 };

            if (::poll (&readable, 1, pollStepMs) <= 0)
                continue;

            char buffer[16384];
            const auto got = ::recv (connection, buffer, sizeof (buffer), 0);

            if (got <= 0)
                return;

            received.append (buffer, (size_t) got);
        }

        request.body = received.substr (headerEnd + 4, bodyLength);
        request.reportId = juce::JSON::parse (juce::String::fromUTF8 (request.body.data(), (int) request.body.size()))["report_id"]
                               .toString().toStdString();

        size_t index = 0;
        {
            // Index and entry are taken under one lock, and before any answer goes out: a client
            // that has its answer is therefore already in requests(). The lock is released before
            // sending, so a slow client does not hold up readers.
            const std::lock_guard<std::mutex> guard (lock);
            index = recorded.size();
            recorded.push_back (request);
        }

        if (index >= script.size())
            return;

        auto body = script[index].body;

        // The placeholder is 11 characters long and only its first occurrence is replaced. This
        // comes before the head is built, since Content-Length must count the final body.
        if (const auto at = body.find ("{report_id}"); at != std::string::npos)
            body.replace (at, 11, request.reportId);

        sendAll (connection, "HTTP/1.1 " + std::to_string (script[index].status) + " " + reasonOf (script[index].status) + "\r\n"
                             + "Content-Type: application/json\r\nContent-Length: " + std::to_string (body.size()) + "\r\n"
                             + script[index].extraHeaders + "Connection: close\r\n\r\n" + body);
    }
}
