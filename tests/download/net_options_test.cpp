/*
 * Follows proxy, authentication and retry options on their way into a VHttpDownload. They get
 * there directly through ApplyNetOptions, as a std::any through a receiver registered with
 * SettingStore, or through NuvNetOptionsSlot, which keeps them until the downloading thread asks.
 * The tests build their own downloader, so nothing carries over from one to the next.
 */
#include <gtest/gtest.h>

#include <thread>

#include "download/net_options.h"
#include "download/v_http_download.h"
#include "shell/setting_store.h"

namespace {

TEST(NetOptions, StoredProxyKindsReachTheDownloader) {
    // The settings store SOCKS 5 as 2; the downloader knows it as 4. 3 is no proxy.
    const std::pair<int, int> kinds[] = {{0, 0}, {1, 1}, {2, 4}, {3, 3}, {4, 4}};
    for (auto [stored, expected] : kinds) {
        VHttpDownload d;
        NuvNetOptions o;
        o.proxyType = stored;
        o.proxyServer = "10.0.0.1";
        o.proxyPort = "3128";
        ApplyNetOptions(o, d);
        EXPECT_EQ(d.proxyType, expected) << stored;
        // Kind 0 leaves the server name empty although the options carry one; kind 3 still stores
        // it.
        EXPECT_EQ(d.ProxyServer(), stored == 0 ? "" : "10.0.0.1") << stored;
    }
}

TEST(NetOptions, AuthenticationAttemptsAndDelay) {
    VHttpDownload d;
    NuvNetOptions o;
    o.proxyType = 1;
    o.useAuth = true;
    o.proxyUser = "bob";
    o.proxyPassword = "pw";
    o.attempts = 3;
    o.retryDelay = 7;
    ApplyNetOptions(o, d);
    EXPECT_TRUE(d.proxyAuth);
    EXPECT_EQ(d.ProxyUser(), "bob");
    EXPECT_EQ(d.attempts, 3);
    EXPECT_EQ(d.retryDelay, 7);

    // Negative attempts leave attempts and delay as they are; auth off keeps no new user.
    NuvNetOptions off;
    // The same downloader is used again, so the 3 and 7 expected below are left from the first
    // call, and the 99 goes unused.
    off.attempts = -1;
    off.retryDelay = 99;
    ApplyNetOptions(off, d);
    EXPECT_FALSE(d.proxyAuth);
    EXPECT_EQ(d.proxyType, 0);
    EXPECT_EQ(d.attempts, 3);
    EXPECT_EQ(d.retryDelay, 7);
}

TEST(NetOptions, TravelThroughTheSettingStore) {
    VHttpDownload d;
    SettingStore store;
    // The downloader is declared before the store and so outlives the receiver that refers to it.
    // NetOptionsFrom gives null for a value of another type, such as the 42 below.
    store.RegisterNetOptionsReceiver([&d](const std::any& value) {
        if (const NuvNetOptions* o = NetOptionsFrom(value)) ApplyNetOptions(*o, d);
    });
    NuvNetOptions o;
    o.proxyType = 2;
    o.proxyServer = "proxy";
    o.proxyPort = "1080";
    EXPECT_EQ(store.SetNetOptions(std::any(o)), 1);
    EXPECT_EQ(d.proxyType, VHttpDownload::kProxySocks5);
    EXPECT_EQ(d.ProxyPort(), "1080");
    store.SetNetOptions(std::any(42));  // something else: ignored
    EXPECT_EQ(d.proxyType, VHttpDownload::kProxySocks5);
}

TEST(NetOptions, SlotAppliesOnTheDownloadingThreadOnce) {
    NuvNetOptionsSlot slot;
    VHttpDownload d;
    EXPECT_FALSE(slot.ApplyPending(d));
    NuvNetOptions o;
    o.proxyType = 1;
    o.proxyServer = "p";
    o.proxyPort = "8080";
    std::thread window([&] { slot.Store(o); });
    // The join comes first, so that the options are certainly stored when ApplyPending looks for
    // them.
    window.join();
    EXPECT_TRUE(slot.ApplyPending(d));
    EXPECT_EQ(d.proxyType, 1);
    EXPECT_EQ(d.ProxyPort(), "8080");
    d.proxyType = 0;  // applied once: a later step keeps what the owner set since
    EXPECT_FALSE(slot.ApplyPending(d));
    EXPECT_EQ(d.proxyType, 0);
    // Applying takes the options off the pending list only; Current still returns them.
    EXPECT_EQ(slot.Current().proxyServer, "p");
}

TEST(NetOptions, ProxySettersRefuseMissingParts) {
    VHttpDownload d;
    EXPECT_FALSE(d.SetProxy(nullptr, "1"));
    EXPECT_FALSE(d.SetProxy("h", nullptr));
    EXPECT_TRUE(d.SetProxy("h", "1"));
    EXPECT_FALSE(d.SetProxyAuth(nullptr, "pw"));
    // A missing password is accepted, a missing user name is not.
    EXPECT_TRUE(d.SetProxyAuth("u", nullptr));
    EXPECT_EQ(d.ProxyUser(), "u");
}

}  // namespace
