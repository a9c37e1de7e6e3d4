// The calendar model: day numbers counted from 1 January 1970 in the
// proleptic Gregorian calendar, exact over the whole signed 64-bit range.
#pragma once
#include <cstdint>

// The day number of a civil date; days beyond a month's length run into the next month.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d);
// The civil date of a day number: the exact inverse of days_from_civil.
void civil_from_days(int64_t days, int64_t* y, int* m, int* d);
// Weekday 1 (Monday) to 7 (Sunday); 1 January 1970 is a Thursday, 4.
int date_weekday(int64_t days);
// Day of the year, 1 for 1 January.
int64_t date_yearday(int64_t days);
