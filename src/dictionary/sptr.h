#pragma once
// The shared pointer through which dictionaries and requests are held.

#include <memory>

template <class T>
using sptr = std::shared_ptr<T>;
