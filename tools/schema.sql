/* Tables of the suite database that the technical-tables editor reads and writes.
   Text columns are WIN1252, decimals are exact NUMERICs. */

create table FORMAFAR (
  FORMAFARMA varchar(15) not null primary key,
  CUSTOFIXO numeric(15,2),
  VALIDADE varchar(15),
  USOPADRAO varchar(12),
  PRECOMINIMO numeric(15,2),
  CODTRIBUTACAO varchar(3),
  FICHATECNICA varchar(250),
  ICMSECF varchar(5),
  ISS varchar(5),
  CST varchar(5));

create table CAPSULAS (
  VOLUME numeric(15,6) not null primary key,
  CAPSULA varchar(40),
  PESOVAZIA numeric(15,6));

create table FAIXACAP (
  VOLUME_MIN numeric(15,2),
  VOLUME_MAX numeric(15,2));

create table CORCAP (
  COR varchar(25),
  PRIORIDADE integer);

create table TABEMB (
  CODIGO integer not null primary key,
  DESCRICAO varchar(40),
  TAMANHOCAPS varchar(2),
  QDECAPS integer);

create table GRUPOSF (
  GRUPO varchar(1),
  PRECO numeric(15,2),
  PRECOMINIMO numeric(15,2),
  ADICIONAL numeric(15,2));

create table PRECOFRA (
  VOLUME integer,
  PRECO numeric(15,2));

/* No key: the suite allows identical units. */
create table UNIDADES (
  UNIDADE varchar(4) not null);

create table CONVUNID (
  UNIDORIG varchar(4) not null,
  UNIDDEST varchar(4) not null,
  DIVISOR double precision,
  primary key (UNIDORIG, UNIDDEST));

create table GRUPOS (
  GRUPO varchar(5) not null,
  DESCRICAO varchar(35));

create table USO (
  USO varchar(12));

create table UIXGR (
  VITAMINA varchar(40) not null primary key,
  QDEGR numeric(15,2),
  UNID varchar(10));

create table UIXGRAMA (
  VITAMINA varchar(40) not null primary key,
  QDEGRAMA numeric(15,2),
  UNID varchar(10));

create table EXCIPIEN (
  EXCIPIENTE varchar(40) not null primary key,
  CODIGO varchar(13),
  PRIORIDADE integer);

create table EXCIPCOR (
  EXCIPIENTECORR varchar(40),
  CODIGO varchar(13));

create table CONDESP (
  SUBSTANCIA varchar(40) not null primary key,
  OBSERVACAO varchar(250),
  CODIGO varchar(13),
  EM_FALTA varchar(1),
  PROIBIDA varchar(1));

create table LISTAS (
  LISTA varchar(5) not null primary key,
  REGULAMENTACAO varchar(250));

create table TABPOSO (
  CODIGO varchar(6) not null primary key,
  POSOLOGIA varchar(255));

create table COMPONEN (
  CODIGO varchar(20) not null primary key,
  COMPONENTE varchar(70),
  GRUPO varchar(5),
  FAMILIA varchar(30),
  UNID varchar(4),
  CONTROLADA varchar(3),
  CUSTOUNITUS numeric(15,8),
  CUSTOUNITR numeric(15,8),
  MULTIPLICADOR numeric(18,8),
  DIVISORUNID numeric(18,8),
  PRECOUS numeric(18,8),
  PRECOR numeric(18,8),
  QDEESTOQUE double precision,
  ESTOQUECRITICO double precision,
  ESTOQUEMAXIMO double precision,
  TRIBUTACAO varchar(3),
  ICMS numeric(18,8),
  FABRICANTE varchar(40),
  FORNECEDOR varchar(40),
  LOTE varchar(30),
  FATORCORRECAO numeric(18,8),
  DENSIDADE numeric(18,8),
  USAEXCIPIENTE varchar(1),
  DOSAGEMMIN numeric(18,8),
  DOSAGEMMAX numeric(18,8),
  DOSEMINPERC numeric(18,8),
  DOSEMAXPERC numeric(18,8),
  FICHATECNICA blob sub_type 0,
  EXCIPIENTE varchar(40),
  VALIDADE timestamp,
  DCB varchar(15),
  LISTA varchar(2),
  USOCONTINUO varchar(1),
  VALIDADEPRODMANIP numeric(18,8),
  FATORDILUICAO numeric(18,8),
  CORCAPSULA varchar(25),
  COMISSAO numeric(18,8),
  MEQ numeric(18,8),
  GRUPOF varchar(1),
  TEMPOMANIP integer,
  BC numeric(18,8),
  UNID_VENDA varchar(4),
  CUSTOFIXO numeric(18,8),
  USAR_FORMPRECO varchar(1),
  GRUPOS varchar(12),
  TIPORECEITA varchar(5),
  REGMSMEDICAM varchar(15),
  EXCIPIENTE2 varchar(40),
  EXCIPIENTE3 varchar(40),
  EXCIPIENTE4 varchar(40),
  EXCIPIENTE5 varchar(40),
  CLASSE varchar(20),
  DESCONTO numeric(18,8),
  CONDARMAZENA varchar(240),
  ALIQIPI numeric(18,8),
  ALIQISS numeric(18,8),
  BASEICMS numeric(18,8),
  SUBSTRIB varchar(1),
  LUCROST numeric(18,8),
  ICMSECF numeric(18,8),
  CST numeric(18,8),
  NOMECIENTIFICO varchar(40),
  GRUPOPRECO varchar(60));

create table USUARIOS (
  USUARIO varchar(30) not null primary key,
  CODIGO varchar(10),
  SENHA varchar(12),
  ACESSO varchar(100),
  ARQUIVO varchar(8),
  LOGADO varchar(1),
  ESTACAO varchar(15),
  CONSIST_INICIAL varchar(1),
  DEFVIDEOQUELVORA integer);

create table ESTACOES (
  ESTACAO varchar(3) not null primary key,
  DATBASNAM varchar(60),
  TIPO varchar(16),
  ATCAIXA varchar(60),
  ESVAZIAR varchar(3),
  EMUSO varchar(3),
  CAMINHOREQUISICAO varchar(80),
  CAMINHOOM varchar(80),
  CAMINHOECF varchar(80),
  CAMINHOSEQUENCIAL1 varchar(80),
  CAMINHO2 varchar(80),
  ROTULO1 varchar(80),
  ROTULO2 varchar(80),
  ROTULO3 varchar(80),
  ROTULO4 varchar(80),
  ROTULO5 varchar(80),
  ROTULO6 varchar(80),
  USUARIO varchar(60));

commit;
