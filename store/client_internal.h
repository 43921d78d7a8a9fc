// The tables of instances and client states, shared by the store's client
// routines (instance.cpp, client.cpp).
#pragma once

#include <array>
#include <map>

#include "store/client.h"

namespace ql::store {

struct Clients {
  StartState start;
  std::array<WORD, CDB_MAX_INSTANCES> instances{};
  WORD nInstances = 0;
  std::array<WORD, CDB_MAX_CLIENTS> clients{};
  WORD nClients = 0;
  std::map<WORD, CDBINSTANCE> instanceRecs;
  std::map<WORD, CDBCLIENTSTATE> clientRecs;
  std::map<WORD, IMDISPLAY> displays;
  CDBHANDLE lockHolder = 0;
  CDBCONTEXT ctx;
  ClientServices services = defaultClientServices();
};
Clients& clients();

// Local blocks of the library's heap, through the retrying allocator.
WORD newLocalBlock(UINT bytes);
void freeLocalBlock(WORD h);

// Empty regions for a damage record; false (nothing kept) when one fails.
bool makeDamage(IMLEVELDAMAGE& d);
void deleteDamage(IMLEVELDAMAGE& d);

// A client state of `instance` (status 24 or 15 on failure, 0 returned).
WORD newClientState(CDBSTATUS* st, WORD instance, WORD wState);
void freeClientState(WORD h);

// A client state's book entry, through the installed services or else the
// book list itself.
BOOL openEntry(CDBSTATUS* st, WORD entry);
bool addBookUse(WORD entry);  // false when the open count would wrap
void dropBookUse(WORD entry);

}  // namespace ql::store
