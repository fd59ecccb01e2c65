// The notes sync request of the company-server client.
#include <nlohmann/json.hpp>

#include "company_server/company_server_client.h"

namespace qv {

QCoro::Task<nlohmann::ordered_json> CompanyServerClient::syncNotes(SessionToken token, std::string model,
                                                                   nlohmann::ordered_json ops,
                                                                   std::int64_t since) const {
    nlohmann::ordered_json fields = sessionFields(token);
    fields["model_id"] = std::move(model);
    fields["since"] = since;
    fields["ops"] = ops.is_array() ? std::move(ops) : nlohmann::ordered_json::array();
    // Named, not temporary: g++ 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<nlohmann::ordered_json> posting = post("/v1/notes/sync", std::move(fields));
    co_return co_await std::move(posting);
}

}  // namespace qv
