#pragma once
// The program's one lock type and its scoped guard.
//
// Mutex is not recursive: a thread that holds it must not lock it again.
// Mutex::Lock locks in its constructor and unlocks in its destructor, so a
// lock lasts exactly for the enclosing scope.

#include <QMutex>

class Mutex {
public:
    Mutex() = default;
    Mutex(Mutex const&) = delete;
    Mutex& operator=(Mutex const&) = delete;

    void lock();
    void unlock();

    class Lock {
    public:
        explicit Lock(Mutex& mutex);
        ~Lock();
        Lock(Lock const&) = delete;
        Lock& operator=(Lock const&) = delete;

    private:
        Mutex& mutex;
    };

private:
    QMutex qmutex;
};
