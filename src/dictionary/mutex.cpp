/*
 * Forwards locking to a QMutex, which must outlive any guard on it.
 */
#include "dictionary/mutex.h"

void Mutex::lock() {
    qmutex.lock();
}

void Mutex::unlock() {
    qmutex.unlock();
}

Mutex::Lock::Lock(Mutex& mutex_)
    : mutex(mutex_) {
    mutex.lock();
}

Mutex::Lock::~Lock() {
    mutex.unlock();
}
