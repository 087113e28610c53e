/* Demo rows. Users: DEMO / 1234 (may use the program), MARIA / 4321 (may use it,
   no work station), JOAO / 1111 (no right to this program). Names and passwords
   are stored scrambled, as the suite stores them. */

insert into USUARIOS (USUARIO, CODIGO, SENHA, ACESSO, LOGADO, ESTACAO, CONSIST_INICIAL, DEFVIDEOQUELVORA)
  values ('HKGKCKCC', '1', 'KBJJJBIJ', 'SSSSSSSSSSSSSSSSSSSYSSSSSSSSSS', 'N', '01', 'N', 0);
insert into USUARIOS (USUARIO, CODIGO, SENHA, ACESSO, LOGADO, ESTACAO, CONSIST_INICIAL, DEFVIDEOQUELVORA)
  values ('AKEKJCAKGK', '2', 'IJJBJJKB', 'SSSSSSSSSSSSSSSSSSSbSSSSSSSSSS', 'N', '', 'N', 0);
insert into USUARIOS (USUARIO, CODIGO, SENHA, ACESSO, LOGADO, ESTACAO, CONSIST_INICIAL, DEFVIDEOQUELVORA)
  values ('HKAKHKFC', '3', 'IJIJIJIJ', 'SSSSS', 'N', '', 'N', 0);

insert into ESTACOES (ESTACAO, DATBASNAM, TIPO, ATCAIXA, ESVAZIAR, EMUSO, USUARIO)
  values ('01', 'C:\QUELVORA\DADOS\QUELVORA.BD', 'BALCAO', '', 'N', 'N', 'DEMO');

/* Formula types: CAPSULA still holds the old "000" and CREME none; the forms editor
   turns both into "Todas" when it opens. */
insert into FORMAFAR values ('CAPSULA', 3.50, '90 DIAS', 'ORAL', 12.00, '001', 'Cápsulas gelatinosas duras.', '18', '2', '000');
insert into FORMAFAR values ('CREME', 4.00, '60 DIAS', 'TOPICO', 15.00, '001', 'Creme base não iônico.', '18', '2', null);
insert into FORMAFAR values ('FLORAL', 2.80, '180 DIAS', 'ORAL', 9.90, '002', 'Essências florais em solução hidroalcoólica.', '18', '2', 'Flo');
insert into FORMAFAR values ('GLOBULOS', 2.50, '365 DIAS', 'ORAL', 8.00, '002', 'Glóbulos de sacarose impregnados.', '18', '2', 'Hom');
insert into FORMAFAR values ('XAROPE', 5.25, '30 DIAS', 'ORAL', 18.50, '001', 'Xarope simples.', '18', '2', 'Al/Fi');

/* The volumes of the capsule picture. */
insert into CAPSULAS values (0.17, '5', 0.038);
insert into CAPSULAS values (0.21, '4', 0.040);
insert into CAPSULAS values (0.30, '3', 0.048);
insert into CAPSULAS values (0.37, '2', 0.063);
insert into CAPSULAS values (0.50, '1', 0.076);
insert into CAPSULAS values (0.68, '0', 0.096);
insert into CAPSULAS values (0.95, '00', 0.118);

insert into FAIXACAP values (0.10, 0.95);

/* Colours are kept in small letters: the colours editor types them so. */
insert into CORCAP values ('azul', 2);
insert into CORCAP values ('branca', 1);
insert into CORCAP values ('verde', 4);
insert into CORCAP values ('vermelha', 3);

insert into TABEMB values (1, 'POTE 30 CAPSULAS', '0', 30);
insert into TABEMB values (2, 'POTE 60 CAPSULAS', '0', 60);

insert into GRUPOSF values ('A', 10.00, 8.00, 1.50);
insert into PRECOFRA values (100, 4.20);

insert into UNIDADES values ('g');
insert into UNIDADES values ('mg');
insert into UNIDADES values ('mcg');
insert into UNIDADES values ('ml');
insert into UNIDADES values ('UI');
insert into UNIDADES values ('CH');

insert into CONVUNID values ('g', 'mg', 0.001);
insert into CONVUNID values ('mg', 'mcg', 0.001);
insert into CONVUNID values ('mg', 'g', 1000);

insert into GRUPOS values ('EXC', 'EXCIPIENTES');
insert into GRUPOS values ('MP', 'MATÉRIAS-PRIMAS');
insert into GRUPOS values ('EMB', 'EMBALAGENS');

insert into USO values ('ORAL');
insert into USO values ('TOPICO');
insert into USO values ('INJETAVEL');

insert into UIXGR values ('VITAMINA A', 3.33, 'UI');
insert into UIXGR values ('VITAMINA D3', 40000.00, 'UI');
insert into UIXGRAMA values ('VITAMINA A', 3330.00, 'UI');
insert into UIXGRAMA values ('VITAMINA D3', 40000000.00, 'UI');

insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CUSTOUNITUS, QDEESTOQUE)
  values ('1001', 'AMIDO', 'EXC', 'g', 0.01500000, 1200.5);
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CUSTOUNITUS, QDEESTOQUE)
  values ('1002', 'CELULOSE MICROCRISTALINA', 'EXC', 'g', 0.02100000, 800);
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CUSTOUNITUS, QDEESTOQUE)
  values ('1003', 'TALCO', 'EXC', 'g', 0.00900000, 500);
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CUSTOUNITUS, QDEESTOQUE)
  values ('2001', 'ÁCIDO ASCÓRBICO', 'MP', 'g', 0.12000000, 250);
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CUSTOUNITUS, QDEESTOQUE)
  values ('2002', 'VITAMINA A', 'MP', 'UI', 0.00000100, 1000000);
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CUSTOUNITUS, QDEESTOQUE)
  values ('2003', 'CAFEÍNA', 'MP', 'g', 0.30000000, 100);
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CUSTOUNITUS, QDEESTOQUE)
  values ('3001', 'POTE PLÁSTICO 30 CAPSULAS', 'EMB', 'un', 0.45000000, 300);

insert into EXCIPIEN values ('AMIDO', '1001', 1);
insert into EXCIPIEN values ('CELULOSE MICROCRISTALINA', '1002', 2);
insert into EXCIPCOR values ('AMIDO', '1001');

insert into CONDESP values ('CAFEÍNA', 'Em falta no fornecedor.', '2003', 'S', 'N');

insert into LISTAS values ('A1', 'Portaria 344/98 - entorpecentes.');
insert into LISTAS values ('C1', 'Portaria 344/98 - outras substâncias de controle especial.');

insert into TABPOSO values ('001', 'Tomar 1 cápsula ao dia.');
insert into TABPOSO values ('002', 'Tomar 1 cápsula a cada 12 horas.');

-- Conversions and excipients
insert into UIXGR values ('Vitamina E', 1.00, 'UI');
insert into UIXGR values ('Lactobacillus acidophilus', 10000000.00, 'UFC');
insert into UIXGRAMA values ('Vitamina E', 1000.00, 'UI');
insert into UIXGRAMA values ('Lactobacillus acidophilus', 10000000000.00, 'UFC');
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CUSTOUNITUS, QDEESTOQUE)
  values ('4001', 'Vitamina E', 'MP', 'UI', 0.00000200, 500000);
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CUSTOUNITUS, QDEESTOQUE)
  values ('4002', 'Lactobacillus acidophilus', 'MP', 'UFC', 0.00000001, 90000000000);
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CUSTOUNITUS, QDEESTOQUE)
  values ('4003', 'ESTEARATO DE MAGNÉSIO', 'EXC', 'g', 0.04000000, 300);
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CUSTOUNITUS, QDEESTOQUE)
  values ('4004', 'LACTOSE', 'EXC', 'g', 0.01100000, 2000);
insert into EXCIPIEN values ('TALCO', '1003', 3);

commit;

/* Component search, packaging, special situations, lists and posology: names with
   accents and mixed case, which the server orders by their code page bytes. */
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID) values ('1101', 'Lactose', 'EXC', 'g');
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID) values ('1102', 'Ágar', 'EXC', 'g');
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID) values ('2101', 'Ácido fólico', 'MP', 'mg');
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID) values ('2102', 'acido bórico', 'MP', 'g');
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID) values ('2103', 'Zinco quelato', 'MP', 'mg');
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID) values ('2104', 'ágar bacteriológico', 'MP', 'g');
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID) values ('2105', 'Œnothera biennis', 'MP', 'mg');
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID) values ('2106', 'Vitamina C', 'MP', 'mg');
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID) values ('3101', 'Blister 10 cápsulas', 'EMB', 'un');
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID) values ('3102', 'Frasco âmbar 60 cápsulas', 'EMB', 'un');
insert into COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID) values ('3103', 'POTE PLÁSTICO 60 CAPSULAS', 'EMB', 'un');
insert into TABEMB values (3, 'Blister 10 cápsulas', '1', 10);
insert into CONDESP values ('Ácido fólico', 'Venda somente com receita.', '2101', 'N', 'S');
insert into LISTAS values ('B1', 'Portaria 344/98 - psicotrópicas.');
commit;
