#pragma once
// The check every program that reads or searches the machine's networks makes
// before it touches an interface: it must run inside the test network's
// program namespace, which holds only the test networks (and loopback).
#include <string>
#include <string_view>

namespace kit {

// True when this process's network namespace is the one `ip netns` named NAME.
bool in_netns(std::string_view name);

// Empty when this process is inside the test network and may read and search
// the interfaces it sees; otherwise why not.
std::string testnet_refusal();

}  // namespace kit
