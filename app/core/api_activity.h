#pragma once
// How many requests of the server client are running: started and not yet answered (their
// reply parsed). Zero once the loads of the screens shown have settled.

namespace api_activity {

int requestsRunning();

} // namespace api_activity
