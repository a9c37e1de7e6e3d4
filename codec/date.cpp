// Calendar arithmetic on day numbers counted from 1 January 1970 (proleptic Gregorian),
// Hinnant's era method. The intermediate values are 128-bit, so every signed 64-bit day
// number converts exactly and civil_from_days and days_from_civil are exact inverses
// over the whole range.
#include "date.h"

typedef __int128 i128;

static i128 floor_div(i128 a, i128 b) {
    i128 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

static i128 days_from_civil128(int64_t year, int64_t m, int64_t d) {
    i128 y = (i128)year - (m <= 2);
    i128 era = floor_div(y, 400);
    i128 yoe = y - era * 400;                                           // 0..399
    i128 doy = (153 * ((i128)m > 2 ? (i128)m - 3 : (i128)m + 9) + 2) / 5 + (i128)d - 1;
    i128 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t days_from_civil(int64_t year, int64_t m, int64_t d) {
    // Dates whose day number lies outside the signed 64-bit range wrap like the machine.
    return (int64_t)(uint64_t)(unsigned __int128)days_from_civil128(year, m, d);
}

void civil_from_days(int64_t days, int64_t* y, int* m, int* d) {
    i128 z = (i128)days + 719468;
    i128 era = floor_div(z, 146097);
    i128 doe = z - era * 146097;                                        // 0..146096
    i128 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;   // 0..399
    i128 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                 // 0..365
    i128 mp = (5 * doy + 2) / 153;                                      // 0..11
    *d = (int)(doy - (153 * mp + 2) / 5 + 1);
    *m = (int)(mp < 10 ? mp + 3 : mp - 9);
    *y = (int64_t)(yoe + era * 400 + (*m <= 2));
}

int date_weekday(int64_t days) {
    int64_t r = (int64_t)(((i128)days + 3) % 7);
    return (int)(r < 0 ? r + 7 : r) + 1;
}

int64_t date_yearday(int64_t days) {
    int64_t y;
    int m, d;
    civil_from_days(days, &y, &m, &d);
    return (int64_t)((i128)days - days_from_civil128(y, 1, 1) + 1);
}
