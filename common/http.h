#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The one road to the service, the configuration hosts and the data servers. Both calls wait for
// the answer while the event loop keeps running, so callers must tolerate being re-entered. Once
// the program is ending, or the session they were sent in has ended (a log-out), they send nothing,
// and a wait under way ends at once as a failure, the request abandoned and its answer unread.

// GET (empty PostData) or form POST of Url; the whole answer body as text in Charset, whatever
// the HTTP status; "" after a time-out (0 means 20 s), for a body over 64 MB (once decoded), a
// body that cannot be decoded, a body cut short (a reset connection, fewer bytes than announced,
// chunks that never end, a gzip or deflate stream that stops before its end however whole its
// framing, or data after a stream's end that is neither another gzip member nor padding), a
// malformed answer, or any failure. Interim 1xx answers are skipped.
// Moves are followed up to five times, only to http and https and never from https back to http;
// a POST moved by 301, 302 or 303 is asked again as a GET. The proxy is the environment's
// (http_proxy, https_proxy, no_proxy); certificates are checked against the system's. Each
// request has a connection of its own, closed as soon as the request ends, so one server's trouble
// holds up no request to another, and no answer holds the event loop for long, however it is
// packed. The path goes out as written, doubled slashes included.
[[nodiscard]] QString GetHttpText(const QString& Url, const QString& PostData = {},
                                  int16_t TimeoutSec = 0, const QString& Charset = QStringLiteral("GB2312"),
                                  const QString& Cookie = {}, bool NoCache = false);

// Answers GetHttpText from the source instead of the network (the fuzz targets and their replay
// feed answers straight to the parsers this way); a null source restores the network.
void setHttpTextSource(std::function<QString(const QString& Url)> source);
// GET Url into File, replacing it; the body streams to a temporary file beside it as it arrives
// and replaces File only once it came whole. False after 300 s, on any failure GetHttpText
// counts, past 512 MB (once decoded), and on a non-2xx status or an empty body: an error page or a
// cut package is never saved, and nothing is left behind.
[[nodiscard]] bool DownFile(const QString& Url, const QString& File);

// The service's form encoding: single-byte characters stay, each GBK double-byte character
// becomes "%LL%TT"; then spaces become "%20" and "+" becomes "%2B".
[[nodiscard]] QString UrlEncode(const QString& Text);

// Bytes read as text in Charset; "" when the character set is unknown.
[[nodiscard]] QString BytesToText(const QByteArray& Bytes, const QString& Charset);

// Drops Url's entry from the request cache. No answer is ever kept, so there is never one to
// drop, for an address or a local path (one holding ":\").
void ClearUrlCache(const QString& Url);
