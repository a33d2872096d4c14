/*
 * Gives the time since local midnight: localtime_r applies the time zone, and the nanoseconds come
 * from the same clock reading.
 */
#include "host/common/local_time.h"

#include <ctime>

namespace host {

pc::Nanos local_time_of_day() {
  timespec real{};
  clock_gettime(CLOCK_REALTIME, &real);
  std::tm local{};
  localtime_r(&real.tv_sec, &local);
  return std::chrono::hours(local.tm_hour) + std::chrono::minutes(local.tm_min) +
         std::chrono::seconds(local.tm_sec) + pc::Nanos(real.tv_nsec);
}

}  // namespace host
