#include "allocation_counter.h"

#include "net/proxy/proxyregistry.h"
#include "net/proxy/session.h"

#include <benchmark/benchmark.h>

#include <boost/asio/error.hpp>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Two proxies between one session and a game server that answers every
// message, all in one thread. Each proxy drops or holds back 5 % of the
// frames it carries; a frame is never dropped on both paths, since only
// adding a proxy would send it again.
class LossyNetwork
{
public:
    class Link : public ProxyLink
    {
    public:
        Link(LossyNetwork& network, int index) : m_network(network), m_index(index) {}
        ProxyState getState() const override { return ProxyState::Ready; }
        int32_t getScore() const override { return 10 + m_index; }
        void send(const ProxyFramePtr& frame) override { m_network.toServer(m_index, frame); }
        void addSession(uint32_t, uint16_t) override {}
        void removeSession(uint32_t) override {}

    private:
        LossyNetwork& m_network;
        int m_index;
    };

    explicit LossyNetwork(size_t messageSize) : m_reply(2 + messageSize, 'r')
    {
        m_reply[0] = static_cast<uint8_t>(messageSize);
        m_reply[1] = static_cast<uint8_t>(messageSize >> 8);
        for (int i = 0; i < 2; ++i) {
            m_links.push_back(std::make_shared<Link>(*this, i));
            proxy::runningProxies.insert(m_links.back());
        }
    }
    ~LossyNetwork() { proxy::runningProxies.clear(); }

    void setSession(Session* session) { m_session = session; }

    // Delivers what is in flight, held frames last; false when nothing was.
    bool pump()
    {
        if (m_inFlight.empty())
            m_inFlight.swap(m_held);
        if (m_inFlight.empty())
            return false;
        std::deque<Delivery> now;
        now.swap(m_inFlight);
        for (auto& delivery : now)
            delivery();
        return true;
    }

private:
    using Delivery = std::function<void()>;
    struct Fate
    {
        int lostOn{ -1 };
        int seen{ 0 };
    };

    // Which path, if any, loses this frame: decided once for both.
    bool lost(const ProxyFramePtr& frame, int index)
    {
        auto [it, added] = m_fate.try_emplace(frame.get(), Fate{});
        if (added && m_random() % 100 < 5)
            it->second.lostOn = static_cast<int>(m_random() % 2);
        const bool drop = it->second.lostOn == index;
        if (++it->second.seen == 2)
            m_fate.erase(it);
        return drop;
    }
    void carry(Delivery delivery)
    {
        // 5 % wait behind the frames after them.
        if (m_random() % 100 < 5)
            m_held.push_back(std::move(delivery));
        else
            m_inFlight.push_back(std::move(delivery));
        if (m_held.size() > 4 || (m_random() % 8 == 0 && !m_held.empty())) {
            m_inFlight.push_back(std::move(m_held.front()));
            m_held.pop_front();
        }
    }
    void toServer(int index, const ProxyFramePtr& frame)
    {
        if (lost(frame, index))
            return;
        carry([this, frame] { serverReceives(*frame); });
    }
    void serverReceives(const Bytes& frame)
    {
        const auto header = ProxyFrame::readHeader(frame.data() + 2);
        if (header.packetId < m_nextFromClient || !m_waiting.insert(header.packetId).second)
            return;
        while (!m_waiting.empty() && *m_waiting.begin() == m_nextFromClient) {
            m_waiting.erase(m_waiting.begin());
            ++m_nextFromClient;
            auto reply = ProxyFrame::data(header.sessionId, m_nextToClient++, m_nextFromClient - 1, m_reply.data(), m_reply.size());
            for (int index = 0; index < 2; ++index) {
                if (lost(reply, index))
                    continue;
                carry([this, reply] {
                    const auto in = ProxyFrame::readHeader(reply->data() + 2);
                    m_session->onPacket(in.packetId, in.third, ProxyFrame::readGameFrame(reply->data() + 2, reply->size() - 2));
                });
            }
        }
    }

    std::vector<std::shared_ptr<Link>> m_links;
    Session* m_session{ nullptr };
    std::mt19937 m_random{ 42 };
    std::map<const void*, Fate> m_fate;
    std::deque<Delivery> m_inFlight;
    std::deque<Delivery> m_held;
    Bytes m_reply;
    uint32_t m_nextFromClient{ 1 };
    uint32_t m_nextToClient{ 1 };
    std::set<uint32_t> m_waiting;
};

// Batches of messages round trip through the lossy proxies; every reply
// must come back, in order, before the next batch.
void BM_SessionThroughLossyProxies(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    constexpr size_t Batch = 64;
    boost::asio::io_context context;
    LossyNetwork network(size);
    size_t replies = 0;
    bool failed = false;
    SessionTiming timing;
    timing.checkInterval = std::chrono::hours(1);
    auto session = std::make_shared<Session>(
        context, 7171, [&](const ProxyFramePtr&) { ++replies; }, [&](const boost::system::error_code&) { failed = true; }, timing);
    network.setSession(session.get());
    session->start(2);
    context.poll();
    session->selectProxies();

    const auto message = std::make_shared<Bytes>(2 + size, 'm');
    size_t peakReceived = 0, peakUnacknowledged = 0, peakBytes = 0;
    size_t sent = 0;
    const size_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        for (size_t i = 0; i < Batch; ++i)
            session->send(message);
        context.restart();
        context.poll();
        sent += Batch;
        while (replies < sent && !failed) {
            if (!network.pump())
                break;
            peakReceived = std::max(peakReceived, session->getReceivedFrames());
            peakUnacknowledged = std::max(peakUnacknowledged, session->getUnacknowledgedFrames());
            peakBytes = std::max({ peakBytes, session->getReceivedBytes(), session->getUnacknowledgedBytes() });
        }
        if (failed || replies < sent) {
            state.SkipWithError("a reply was lost or the session ended");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(sent));
    state.counters["messages/s"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
    state.counters["peakReceivedFrames"] = static_cast<double>(peakReceived);
    state.counters["peakUnackedFrames"] = static_cast<double>(peakUnacknowledged);
    state.counters["peakMapBytes"] = static_cast<double>(peakBytes);
    state.counters["boundFrames"] = static_cast<double>(Session::MaxQueuedFrames);
    state.counters["allocs/msg"] = sent ? static_cast<double>(g_allocations.load() - allocationsBefore) / static_cast<double>(sent) : 0.0;
    session->terminate(boost::asio::error::eof);
    context.restart();
    context.poll();
    proxy::sessionsById.clear();
}
BENCHMARK(BM_SessionThroughLossyProxies)->Arg(16)->Arg(1024)->Unit(benchmark::kMicrosecond);

}
