/*
 * Describes every table set of the data module as constant data: per set, the names of its parts,
 * its database table, how and whether rows are written back, its post-error handler, its statement
 * and its column specs. Each set's column array is a separate constant that the catalog row points
 * to through a span. Where a statement names its columns, the array lists the same columns in the
 * same order. tableSetCatalog hands out the whole catalog and is the only way out of the anonymous
 * namespace.
 */
#include "table_set_catalog.h"

// The table sets and their columns, one row each, as the schema of the suite gives
// them. T: text (size), I: integer, D: decimal (digits, scale), F: float, B: blob,
// DT: date and time.
namespace {

// Single- and two-letter aliases keep each column spec on one short row; they exist only inside
// this file's anonymous namespace.
constexpr FieldKind T = FieldKind::Text, I = FieldKind::Integer, D = FieldKind::Decimal, F = FieldKind::Float,
                    B = FieldKind::Blob, DT = FieldKind::DateTime;
// RK combines both flags (Required | Key, value 3); R marks a column as required without making it
// a finding column for key-only write-back.
constexpr unsigned RK = Required | Key, R = Required;
constexpr UpdateMode keyOnly = UpdateMode::KeyOnly, allColumns = UpdateMode::AllColumns;
// These name the three handlers a catalog row can choose for a refused post; most sets below use
// formaFarBox, some use noBox, and only the UIXGRAMA set uses uixgramaBox.
constexpr PostErrorHandler noBox = PostErrorHandler::None, formaFarBox = PostErrorHandler::FormaFarPostError,
                           uixgramaBox = PostErrorHandler::UIXGRAMAPostError;

// FORMAFARMA is the only key, so key-only write-back finds a FORMAFAR row by that column alone;
// the decimals keep 2 digits after the point, so 12.5 is held as 1250 units.
constexpr ColumnSpec formaFar[] = {{"FORMAFARMA", T, 15, 0, RK, ""},
                                   {"CUSTOFIXO", D, 15, 2, 0, "0.00"},
                                   {"VALIDADE", T, 15, 0, 0, ""},
                                   {"USOPADRAO", T, 12, 0, 0, ""},
                                   {"PRECOMINIMO", D, 15, 2, 0, "0.00"},
                                   {"CODTRIBUTACAO", T, 3, 0, 0, ""},
                                   {"FICHATECNICA", T, 250, 0, 0, ""},
                                   {"ICMSECF", T, 5, 0, 0, ""},
                                   {"ISS", T, 5, 0, 0, ""},
                                   {"CST", T, 5, 0, 0, ""}};
// The key here is a decimal with 6 digits after the point, so a row is found by exact decimal
// equality of VOLUME: 0.5 is held as 500000 units at scale 6.
constexpr ColumnSpec capsulas[] = {
    {"VOLUME", D, 15, 6, RK, "0.000"}, {"CAPSULA", T, 40, 0, 0, ""}, {"PESOVAZIA", D, 15, 6, 0, ""}};
// No column is a key, and the FaixaCap set finds by all columns, so an update or delete matches on
// both VOLUME_MIN and VOLUME_MAX as last read.
constexpr ColumnSpec faixaCap[] = {{"VOLUME_MIN", D, 15, 2, 0, "0.000"},
                                   {"VOLUME_MAX", D, 15, 2, 0, "0.000"}};
// Integer and float columns carry size 0, since size counts only text characters and decimal
// digits.
constexpr ColumnSpec corCap[] = {{"COR", T, 25, 0, 0, ""}, {"PRIORIDADE", I, 0, 0, 0, ""}};
// The key is an integer, so the finding condition compares CODIGO as a whole number.
constexpr ColumnSpec tabEmb[] = {{"CODIGO", I, 0, 0, RK, ""},
                                 {"DESCRICAO", T, 40, 0, 0, ""},
                                 {"TAMANHOCAPS", T, 2, 0, 0, ""},
                                 {"QDECAPS", I, 0, 0, 0, ""}};
// Without a key column this array depends on the all-columns mode of its set; under key-only mode
// write-back would also fall back to finding by every non-blob column.
constexpr ColumnSpec gruposF[] = {{"GRUPO", T, 1, 0, 0, ""},
                                  {"PRECO", D, 15, 2, 0, "0.00"},
                                  {"PRECOMINIMO", D, 15, 2, 0, "0.00"},
                                  {"ADICIONAL", D, 15, 2, 0, "0.00"}};
// VOLUME is an integer here, unlike the decimal VOLUME of the capsule array.
constexpr ColumnSpec precoFra[] = {{"VOLUME", I, 0, 0, 0, ""}, {"PRECO", D, 15, 2, 0, "0.00"}};
// UNIDADE is required but not a key; its set finds rows by all columns, which here is just this
// one, giving "where UNIDADE = ?".
constexpr ColumnSpec unidades[] = {{"UNIDADE", T, 4, 0, R, ""}};
// Two key columns: changing DIVISOR gives "update CONVUNID set DIVISOR = ? where UNIDORIG = ? and
// UNIDDEST = ?", with the old key values as the last two parameters.
constexpr ColumnSpec convUnid[] = {
    {"UNIDORIG", T, 4, 0, RK, ""}, {"UNIDDEST", T, 4, 0, RK, ""}, {"DIVISOR", F, 0, 0, 0, ""}};
// Found by all columns: a row whose DESCRICAO was read as null is matched with "DESCRICAO is null"
// rather than a parameter.
constexpr ColumnSpec grupos[] = {{"GRUPO", T, 5, 0, R, ""}, {"DESCRICAO", T, 35, 0, 0, ""}};
constexpr ColumnSpec uso[] = {{"USO", T, 12, 0, 0, ""}};
// Same shape as the uixGrama array except the name of the quantity column; the two sets differ
// also in their post-error handler.
constexpr ColumnSpec uixGR[] = {
    {"VITAMINA", T, 40, 0, RK, ""}, {"QDEGR", D, 15, 2, 0, ""}, {"UNID", T, 10, 0, 0, ""}};
constexpr ColumnSpec uixGrama[] = {
    {"VITAMINA", T, 40, 0, RK, ""}, {"QDEGRAMA", D, 15, 2, 0, ""}, {"UNID", T, 10, 0, 0, ""}};
// PRIORIDADE is an integer with no display format, so it shows in its plain form.
constexpr ColumnSpec excipientes[] = {
    {"EXCIPIENTE", T, 40, 0, RK, ""}, {"CODIGO", T, 13, 0, 0, ""}, {"PRIORIDADE", I, 0, 0, 0, ""}};
// No key column; the ExcipCor set finds rows by both columns.
constexpr ColumnSpec excipCor[] = {{"EXCIPIENTECORR", T, 40, 0, 0, ""}, {"CODIGO", T, 13, 0, 0, ""}};
// EM_FALTA and PROIBIDA hold a single character each.
constexpr ColumnSpec condEsp[] = {{"SUBSTANCIA", T, 40, 0, RK, ""},
                                  {"OBSERVACAO", T, 250, 0, 0, ""},
                                  {"CODIGO", T, 13, 0, 0, ""},
                                  {"EM_FALTA", T, 1, 0, 0, ""},
                                  {"PROIBIDA", T, 1, 0, 0, ""}};
constexpr ColumnSpec listas[] = {{"LISTA", T, 5, 0, RK, ""}, {"REGULAMENTACAO", T, 250, 0, 0, ""}};
constexpr ColumnSpec tabPoso[] = {{"CODIGO", T, 6, 0, RK, ""}, {"POSOLOGIA", T, 255, 0, 0, ""}};
// Two of the COMPONEN columns, matching the select list of the CompNomes set, which reads the same
// table as the Componentes set.
constexpr ColumnSpec compNomes[] = {{"CODIGO", T, 20, 0, RK, ""}, {"COMPONENTE", T, 70, 0, 0, ""}};
// Decimals of 18 digits with 8 after the point fit in a Decimal: 18 digits stay below the int64
// limit of about 9.22e18, leaving 10 digits before the point. FICHATECNICA is a blob here, which
// all-columns finding would skip; the set finds by CODIGO. ICMSECF and CST are decimals here while
// the FormaFar columns of those names are text.
constexpr ColumnSpec componentes[] = {{"CODIGO", T, 20, 0, RK, ""},
                                      {"COMPONENTE", T, 70, 0, 0, ""},
                                      {"GRUPO", T, 5, 0, 0, ""},
                                      {"FAMILIA", T, 30, 0, 0, ""},
                                      {"UNID", T, 4, 0, 0, ""},
                                      {"CONTROLADA", T, 3, 0, 0, ""},
                                      {"CUSTOUNITUS", D, 15, 8, 0, "#,##0.0000"},
                                      {"CUSTOUNITR", D, 15, 8, 0, "#,##0.0000"},
                                      {"MULTIPLICADOR", D, 18, 8, 0, "#,##0.0000"},
                                      {"DIVISORUNID", D, 18, 8, 0, "#,###,##0"},
                                      {"PRECOUS", D, 18, 8, 0, "#,##0.000"},
                                      {"PRECOR", D, 18, 8, 0, "#,##0.000"},
                                      {"QDEESTOQUE", F, 0, 0, 0, "#,###,##0.0000"},
                                      {"ESTOQUECRITICO", F, 0, 0, 0, "#,###,##0.0000"},
                                      {"ESTOQUEMAXIMO", F, 0, 0, 0, "#,###,##0.0000"},
                                      {"TRIBUTACAO", T, 3, 0, 0, ""},
                                      {"ICMS", D, 18, 8, 0, "#,##0.00"},
                                      {"FABRICANTE", T, 40, 0, 0, ""},
                                      {"FORNECEDOR", T, 40, 0, 0, ""},
                                      {"LOTE", T, 30, 0, 0, ""},
                                      {"FATORCORRECAO", D, 18, 8, 0, "#,##0.0000"},
                                      {"DENSIDADE", D, 18, 8, 0, "#,##0.0000"},
                                      {"USAEXCIPIENTE", T, 1, 0, 0, ""},
                                      {"DOSAGEMMIN", D, 18, 8, 0, "#,##0.0000"},
                                      {"DOSAGEMMAX", D, 18, 8, 0, "#,##0.0000"},
                                      {"DOSEMINPERC", D, 18, 8, 0, "#,##0.0000"},
                                      {"DOSEMAXPERC", D, 18, 8, 0, "#,##0.0000"},
                                      {"FICHATECNICA", B, 0, 0, 0, ""},
                                      {"EXCIPIENTE", T, 40, 0, 0, ""},
                                      {"VALIDADE", DT, 0, 0, 0, ""},
                                      {"DCB", T, 15, 0, 0, ""},
                                      {"LISTA", T, 2, 0, 0, ""},
                                      {"USOCONTINUO", T, 1, 0, 0, ""},
                                      {"VALIDADEPRODMANIP", D, 18, 8, 0, ""},
                                      {"FATORDILUICAO", D, 18, 8, 0, "#,##0.0000"},
                                      {"CORCAPSULA", T, 25, 0, 0, ""},
                                      {"COMISSAO", D, 18, 8, 0, "#,##0.0000"},
                                      {"MEQ", D, 18, 8, 0, "#,##0.0000"},
                                      {"GRUPOF", T, 1, 0, 0, ""},
                                      {"TEMPOMANIP", I, 0, 0, 0, ""},
                                      {"BC", D, 18, 8, 0, "#,##0.00"},
                                      {"UNID_VENDA", T, 4, 0, 0, ""},
                                      {"CUSTOFIXO", D, 18, 8, 0, "#,##0.00"},
                                      {"USAR_FORMPRECO", T, 1, 0, 0, ""},
                                      {"GRUPOS", T, 12, 0, 0, ""},
                                      {"TIPORECEITA", T, 5, 0, 0, ""},
                                      {"REGMSMEDICAM", T, 15, 0, 0, ""},
                                      {"EXCIPIENTE2", T, 40, 0, 0, ""},
                                      {"EXCIPIENTE3", T, 40, 0, 0, ""},
                                      {"EXCIPIENTE4", T, 40, 0, 0, ""},
                                      {"EXCIPIENTE5", T, 40, 0, 0, ""},
                                      {"CLASSE", T, 20, 0, 0, ""},
                                      {"DESCONTO", D, 18, 8, 0, "#,##0.00"},
                                      {"CONDARMAZENA", T, 240, 0, 0, ""},
                                      {"ALIQIPI", D, 18, 8, 0, "#,##0.00"},
                                      {"ALIQISS", D, 18, 8, 0, "#,##0.00"},
                                      {"BASEICMS", D, 18, 8, 0, "#,##0.00"},
                                      {"SUBSTRIB", T, 1, 0, 0, ""},
                                      {"LUCROST", D, 18, 8, 0, "#,##0.00"},
                                      {"ICMSECF", D, 18, 8, 0, "#,##0.00"},
                                      {"CST", D, 18, 8, 0, "#,##0.00"},
                                      {"NOMECIENTIFICO", T, 40, 0, 0, ""},
                                      {"GRUPOPRECO", T, 60, 0, 0, ""}};
// The array lists the nine columns of the Usuarios statement in its select order, with USUARIO as
// the only key.
constexpr ColumnSpec usuarios[] = {
    {"USUARIO", T, 30, 0, RK, ""}, {"CODIGO", T, 10, 0, 0, ""},         {"SENHA", T, 12, 0, 0, ""},
    {"ACESSO", T, 100, 0, 0, ""},  {"ARQUIVO", T, 8, 0, 0, ""},         {"LOGADO", T, 1, 0, 0, ""},
    {"ESTACAO", T, 15, 0, 0, ""},  {"CONSIST_INICIAL", T, 1, 0, 0, ""}, {"DEFVIDEOQUELVORA", I, 0, 0, 0, ""}};
// Every column is text; ESTACAO is the key and is 3 characters, while USUARIO here allows 60.
constexpr ColumnSpec estacoes[] = {{"ESTACAO", T, 3, 0, RK, ""},
                                   {"DATBASNAM", T, 60, 0, 0, ""},
                                   {"TIPO", T, 16, 0, 0, ""},
                                   {"ATCAIXA", T, 60, 0, 0, ""},
                                   {"ESVAZIAR", T, 3, 0, 0, ""},
                                   {"EMUSO", T, 3, 0, 0, ""},
                                   {"CAMINHOREQUISICAO", T, 80, 0, 0, ""},
                                   {"CAMINHOOM", T, 80, 0, 0, ""},
                                   {"CAMINHOECF", T, 80, 0, 0, ""},
                                   {"CAMINHOSEQUENCIAL1", T, 80, 0, 0, ""},
                                   {"CAMINHO2", T, 80, 0, 0, ""},
                                   {"ROTULO1", T, 80, 0, 0, ""},
                                   {"ROTULO2", T, 80, 0, 0, ""},
                                   {"ROTULO3", T, 80, 0, 0, ""},
                                   {"ROTULO4", T, 80, 0, 0, ""},
                                   {"ROTULO5", T, 80, 0, 0, ""},
                                   {"ROTULO6", T, 80, 0, 0, ""},
                                   {"USUARIO", T, 60, 0, 0, ""}};

// Each row follows TableSetSpec's member order: name, source query, provider, data source, table,
// update mode, write-back, read-only, post-error handler, statement, columns. Rows keep the
// module's order, which tableSetCatalog yields unchanged. Componentes and CompNomes both read
// COMPONEN, are read-only and don't write back; Componentes uses "SELECT *" filtered to group
// 'EXC'. Estacoes has no data source and neither writes back nor is read-only.
constexpr TableSetSpec catalog[] = {
    {"CondEsp", "SQLDS_CondEsp", "DSP_CondEsp", "DS_CondEsp", "CONDESP", keyOnly, true, false, noBox,
     "select SUBSTANCIA, OBSERVACAO, CODIGO, EM_FALTA, PROIBIDA from CONDESP order by SUBSTANCIA", condEsp},
    {"TabEmb", "SQLDS_TabEmb", "DSP_TabEmb", "DS_TabEmb", "TABEMB", keyOnly, true, false, noBox,
     "select CODIGO, DESCRICAO, TAMANHOCAPS, QDECAPS from TABEMB", tabEmb},
    {"FormaFar", "SQLDS_FormaFar", "DSP_FormaFar", "DS_FormaFar", "FORMAFAR", keyOnly, true, false,
     formaFarBox,
     "select FORMAFARMA, CUSTOFIXO, VALIDADE, USOPADRAO, PRECOMINIMO, CODTRIBUTACAO, FICHATECNICA, ICMSECF, "
     "ISS, "
     "CST from FORMAFAR order by FORMAFARMA",
     formaFar},
    {"Capsulas", "SQLDS_Capsulas", "DSP_Capsulas", "DS_Capsulas", "CAPSULAS", keyOnly, true, false,
     formaFarBox, "select VOLUME, CAPSULA, PESOVAZIA from CAPSULAS", capsulas},
    {"FaixaCap", "SQLDS_FaixaCap", "DSP_FaixaCap", "DS_FaixaCap", "FAIXACAP", allColumns, true, false,
     formaFarBox, "select VOLUME_MIN, VOLUME_MAX from FAIXACAP", faixaCap},
    {"PrecoFra", "SQLDS_PrecoFra", "DSP_PrecoFra", "DS_PrecoFra", "PRECOFRA", allColumns, true, false,
     formaFarBox, "select VOLUME, PRECO from PRECOFRA", precoFra},
    {"CorCap", "SQLDS_CorCap", "DSP_CorCap", "DS_CorCap", "CORCAP", allColumns, true, false, formaFarBox,
     "select COR, PRIORIDADE from CORCAP order by COR", corCap},
    {"ConvUnid", "SQLDS_ConvUnid", "DSP_ConvUnid", "DS_ConvUnid", "CONVUNID", keyOnly, true, false,
     formaFarBox, "select UNIDORIG, UNIDDEST, DIVISOR from CONVUNID", convUnid},
    {"Unidades", "SQLDS_Unid", "DSP_Unid", "DS_Unidades", "UNIDADES", allColumns, true, false, formaFarBox,
     "select UNIDADE from UNIDADES order by UNIDADE", unidades},
    {"Grupos", "SQLDS_Grupos", "DSP_Grupos", "DS_Grupos", "GRUPOS", allColumns, true, false, formaFarBox,
     "select GRUPO, DESCRICAO from GRUPOS", grupos},
    {"UIxGR", "SQLDS_UIxGR", "DSP_UIxGR", "DS_UIxGR", "UIXGR", keyOnly, true, false, formaFarBox,
     "select VITAMINA, QDEGR, UNID from UIXGR order by VITAMINA", uixGR},
    {"GruposF", "SQLDS_GruposF", "DSP_GruposF", "DS_GruposF", "GRUPOSF", allColumns, true, false, formaFarBox,
     "select GRUPO, PRECO, PRECOMINIMO, ADICIONAL from GRUPOSF order by GRUPO", gruposF},
    {"USO", "SQLDS_USO", "DSP_USO", "DS_USO", "USO", allColumns, true, false, formaFarBox,
     "select USO from USO order by USO", uso},
    {"Excipientes", "SQLDS_Excipien", "DSP_Excipien", "DS_Excipientes", "EXCIPIEN", keyOnly, true, false,
     formaFarBox, "select EXCIPIENTE, CODIGO, PRIORIDADE from EXCIPIEN order by EXCIPIENTE", excipientes},
    {"Componentes", "SQLDS_Componen", "DSP_Componen", "DS_Componentes", "COMPONEN", keyOnly, false, true,
     noBox, "SELECT * FROM COMPONEN where grupo = 'EXC' order by COMPONENTE", componentes},
    {"CompNomes", "SQLDS_CompNomes", "DSP_CompNomes", "DS_CompNomes", "COMPONEN", keyOnly, false, true, noBox,
     "SELECT CODIGO, COMPONENTE FROM COMPONEN order by COMPONENTE", compNomes},
    {"ExcipCor", "SQLDS_ExcipCor", "DSP_ExcipCor", "DS_ExcipCor", "EXCIPCOR", allColumns, true, false,
     formaFarBox, "select EXCIPIENTECORR, CODIGO from EXCIPCOR", excipCor},
    {"Listas", "SQLDS_Listas", "DSP_Listas", "DS_Listas", "LISTAS", keyOnly, true, false, formaFarBox,
     "select LISTA, REGULAMENTACAO from LISTAS order by LISTA", listas},
    {"TabPoso", "SQLDS_TabPoso", "DSP_TabPoso", "DS_TabPoso", "TABPOSO", keyOnly, true, false, formaFarBox,
     "select CODIGO, POSOLOGIA from TABPOSO order by CODIGO", tabPoso},
    {"Usuarios", "SQLDS_Usuarios", "DSP_Usuarios", "DS_Usuarios", "USUARIOS", keyOnly, false, true, noBox,
     "select USUARIO, CODIGO, SENHA, ACESSO, ARQUIVO, LOGADO, ESTACAO, CONSIST_INICIAL, DEFVIDEOQUELVORA "
     "from "
     "USUARIOS order by USUARIO",
     usuarios},
    {"Estacoes", "SQLDS_Estacoes", "DSP_Estacoes", "", "ESTACOES", keyOnly, false, false, noBox,
     "select ESTACAO, DATBASNAM, TIPO, ATCAIXA, ESVAZIAR, EMUSO, CAMINHOREQUISICAO, CAMINHOOM, CAMINHOECF, "
     "CAMINHOSEQUENCIAL1, CAMINHO2, ROTULO1, ROTULO2, ROTULO3, ROTULO4, ROTULO5, ROTULO6, USUARIO from "
     "ESTACOES "
     "order by ESTACAO",
     estacoes},
    {"UIXGRAMA", "SQLDS_UIXGRAMA", "DSP_UIXGRAMA", "DS_UIXGRAMA", "UIXGRAMA", keyOnly, true, false,
     uixgramaBox, "select VITAMINA, QDEGRAMA, UNID from UIXGRAMA order by VITAMINA", uixGrama},
};

} // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const TableSetSpec> tableSetCatalog() {
    return catalog;
}
