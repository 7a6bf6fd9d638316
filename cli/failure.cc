/*
 * Rethrows the exception in flight and sorts it by type into a Failure that borrows its path and
 * text from that exception.
 */
#include "failure.h"

#include <exception>
#include <new>

#include "quarvell/io_error.h"

namespace quarvell {

Failure HandledFailure() noexcept {
  try {
    // With no exception being handled, this would end the program through std::terminate.
    throw;
  } catch (const UsageError& error) {
    return {nullptr, error.text.c_str(), kExitUsage};
  } catch (const IoError& error) {
    return {&error.path(), error.what(), kExitIoError};
  } catch (const std::bad_alloc&) {
    // Its own text names only its type.
    return {nullptr, "Out of memory", kExitIoError};
  } catch (const std::exception& error) {
    return {nullptr, error.what(), kExitIoError};
  } catch (...) {
    return {nullptr, "unexpected error", kExitIoError};
  }
}

}  // namespace quarvell
