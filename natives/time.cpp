// The date and time natives: the lib_time table.
#include <ctime>
#include "codec/date.h"
#include "registry.h"

namespace {

struct Broken {
    int64_t year;
    int month, day;  // 1-12, 1-31
    int64_t secs;    // seconds of the day
};

bool broken_of(time_t t, bool utc, Broken* b) {
    struct tm tmv;
    if (!(utc ? gmtime_r(&t, &tmv) : localtime_r(&t, &tmv))) return false;
    b->year = (int64_t)tmv.tm_year + 1900;
    b->month = tmv.tm_mon + 1;
    b->day = tmv.tm_mday;
    b->secs = (int64_t)tmv.tm_hour * 3600 + tmv.tm_min * 60 + tmv.tm_sec;
    return true;
}

int64_t instant_of(const Broken& b) { return days_from_civil(b.year, b.month, b.day) * 86400 + b.secs; }

bool ref_set(const Value* a, int argc, const char* name) {
    int i = fn_ref_slot(vm.running_native, name);
    return i >= 0 && i < argc && truthy(a[i]);
}

// now: slots /year /month /day /time /zone /date /weekday /yearday /precise as the boot
// block declares them, and a tenth slot /utc when the call supplies it. Refinements are
// looked up by name, so the native table's own order serves as well.
NATIVE(n_now) {
    bool utc = fn_ref_slot(vm.running_native, "utc") >= 0 ? ref_set(a, argc, "utc") : (argc > 9 && truthy(a[9]));
    time_t t = time(nullptr);
    Broken b;
    int64_t zone = 0;
    if (!broken_of(t, utc, &b)) {
        b = Broken{1900, 1, 0, 0};
    } else if (!utc) {
        Broken u;
        if (broken_of(t, true, &u)) zone = (instant_of(b) - instant_of(u)) / 60;
    }
    int64_t day = days_from_civil(b.year, b.month, b.day);
    if (ref_set(a, argc, "year")) { *out = val_int(b.year); return; }
    if (ref_set(a, argc, "month")) { *out = val_int(b.month); return; }
    if (ref_set(a, argc, "day")) { *out = val_int(b.day); return; }
    if (ref_set(a, argc, "weekday")) { *out = val_int(date_weekday(day)); return; }
    if (ref_set(a, argc, "yearday")) { *out = val_int(date_yearday(day)); return; }
    if (ref_set(a, argc, "zone")) { *out = val_time(zone * 60, 0); return; }
    if (ref_set(a, argc, "time")) { *out = val_time(b.secs, 0); return; }
    Value d = val_none();
    d.type = T_DATE;
    d.date.day = day;
    if (!ref_set(a, argc, "date")) {
        d.date.secs = b.secs;
        d.date.zone = (int32_t)zone;
        d.flag = 1;
    }
    *out = d;
}

}  // namespace

extern const NativeImpl lib_time[] = {{"now", n_now}, {nullptr, nullptr}};
