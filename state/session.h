#pragma once

#include "state/livelink.h"
#include "state/storedlists.h"

#include <QString>

#include <cstdint>

// Who owns each shared value: the session or the program.
//
// A log-in starts a session; a log-out (注销, "logged in elsewhere", the keep-alive's forced
// log-out) ends it. The next log-in of the same run must look exactly like a fresh start with that
// user, so every value a session sets or changes is ended here and set up afresh by the log-in;
// everything else belongs to the program and survives the log-out.
//
// Session: ended by endSession() at the log-out, set up by the log-in (and the main window's
// start-up that follows it).
//   LoggedIn, UserName, UserId, SessionId, IsVip  the login answer
//   HoldText, HoldUnits, HoldPrice                the positions: the login answer, the bookkeeping
//                                                 page, LoadHoldings on every quote refresh
//   TxCount, TxProd, TxCompare, TxPrice           price alerts and which have been met (TxProd -1);
//                                                 a member's are read from set.ini at the log-in
//                                                 and written back before the session ends, a
//                                                 non-member's live only in the session
//   UseRealtime, PushLost                         the member asked for the live link / it is lost
//   LinkState, LinkReady, HeartbeatTick,          the live link and everything that would bring it
//   BeatPending, MissedBeats                      back (the heartbeat watch relinks only while
//                                                 IsVip && UseRealtime)
//   PushData, PushTime, RefreshCountdown          pushes of the link and the scheduler's count
//   LoginTime (mainwindow/startup.h)              set by each logged-in display
//   NewsId, ThreeDayChart, AllDataLoaded          ended too, so the next main window loads the news,
//                                                 its chart choice and the current instrument's
//                                                 days afresh and runs its first complete load
// Window-level state goes with the main window, which the log-out unloads and the log-in loads
// anew: the live link's socket, server rotation counters, refusal and handshake timer; the
// scheduler's counters; the timers Timer1..Timer4; the news lists and the ids read; the captions,
// Check12 and the status texts; the instrument selectors; the Mini, the calculator and every
// other companion window (their timers with them).
// Derived, recomputed from the values above by each quote refresh: HoldCaption, TrayTipText.
//
// Program: survives a log-out.
//   Settings (state/usersettings.h, AlphaValue, LastNoticeId `aid`, ExtShow/ExtCount): read at
//   each main window's load, written at its unload; window places, the Mini's (minix, miniy).
//   Configuration (state/configstate.h): hosts, pages, data servers and user servers with their
//   fail-over positions, HelloSeconds, HeartbeatSeconds, PushMode.
//   Market (state/quotetables.h): quotes, ticks, intraday series, daily histories, the chart range.
//   The run: ClientId, ServerNow and ClockOffset, NoPrevInstance, UpdateReady, CaptchaCode (every
//   later log-in repeats it), LogoutPending, LoggedInThisRun, MainStarted, LogoutUnderWay.

// The logged-in user, set by the login and cleared at log-out.
inline bool LoggedIn = false;
inline QString UserName;
inline int32_t UserId = 0;
inline QString SessionId;
inline bool IsVip = false; // membership: live push link, longer chart ranges, stored alerts

// The main window has finished its start-up and not yet shut down.
inline bool MainStarted = false;

// A log-out is under way: from the user's request (which ends the session's waits at once, see
// platform/eventwait.h) until the main window is gone after the log-out's own request. Nothing
// shows the main window again meanwhile.
inline bool LogoutUnderWay = false;

// The live link's values as a session without a link has them.
inline void endLinkSession() {
    UseRealtime = false;
    PushLost = false;
    LinkState = 0;
    LinkReady = false;
    HeartbeatTick = 0;
    BeatPending = false;
    MissedBeats = 0;
    PushData.clear();
    PushTime = {};
    RefreshCountdown = 0;
}

// Every value of the table's session part back to what a fresh start has. A member's alerts are
// the caller's to save first.
inline void endSession() {
    LoggedIn = false;
    UserName.clear();
    UserId = 0;
    SessionId.clear();
    IsVip = false;
    HoldText.clear();
    HoldUnits = {};
    HoldPrice = {};
    TxCount = 0;
    TxProd = {0};
    TxCompare = {0};
    TxPrice = {0.0f};
    endLinkSession();
}
