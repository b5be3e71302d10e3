#pragma once

namespace velmora {

// A moment on the local wall clock, the hour counted 0 to 23.
struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

LocalTime currentLocalTime();

}  // namespace velmora
