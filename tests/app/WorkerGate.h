// Test support: a gate that holds a worker thread at one of its steps until the window thread,
// having seen what it waits for (the progress window), releases it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class WorkerGate {
public:
    ~WorkerGate() { Release(); }

    // On the worker: waits until released (30 s at most, a safety net only).
    void Hold() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_holding = true;
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
        m_holding = false;
    }
    // True while the worker waits at the gate.
    bool Holding() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = false;
};
