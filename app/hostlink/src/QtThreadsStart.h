#pragma once
// The threads Qt starts for itself, made safe from a system that refuses threads.
//
// Qt cannot live with a thread the system refused it: the shared task pool hands its task to
// the thread that never started and whoever waits for the task (Qt's own image conversions
// among them) waits for ever, and so does the pool's end at process exit; the D-Bus connection
// and the network bearer wait for their threads' answers the same way. So before Qt starts any
// of them, the process makes sure the system gives it that many threads at all, and it pins the
// task pool to one thread, started here and kept for the life of the process, so that the pool
// never needs another.

namespace Vemra::HostLink {

// On the first call, before the first application object: checks that the system gives the
// process the threads Qt starts for itself, then starts the task pool's one thread; later calls
// do nothing. When the system refuses a thread here, the reason goes to the log and to standard
// error, and the process ends with status 1: it could not go on without waiting for ever.
void startQtThreads();

} // namespace Vemra::HostLink
