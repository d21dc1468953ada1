// The evidence for each language that KeywordLanguage weighs. Words are the function words
// and the vocabulary of searches (shopping, prices, places, how-to, sizes and colours), chosen
// so that a word listed for one language is rarely a word of another; where it is ("de", "la",
// "en"), it is listed for each, and only other words decide. Brand words and English loans
// common everywhere ("online", "shop", "sale", "pro") are left out: they say nothing.
#include "service/src/text/LanguageTables.h"

namespace tarvelo {

// A row's position is its language's number, so adding, removing or moving a row must go together
// with kKeywordLanguages and the order of LanguageCode; rows short of that count would still
// compile, their fields null pointers. Each words field is several string literals that the
// compiler joins with nothing between them, so every piece but the last ends in a space: without
// it "does " and "best" would become the single item "doesbest". As spaces part the items, a
// phrase such as "i dag" is two of them, "i" and "dag". The extern declaration in the included
// header gives this const array external linkage, which it would otherwise lack.
const SLanguageTable kLanguageTables[kKeywordLanguages] = {
    {"en",
     "coffee machine headphones microphone guitar learn play plumber emergency dentist cake birthday mattress furniture garden chairs breeds weather tickets flights jobs apartment course chicken beef pasta fish bread salad soup sauce chocolate cheese wine beer milk fruit vegetables jacket coat shirt jeans skirt socks bag watch ring glasses sofa lamp curtains carpet mirror shelf door window roof wall paint floor heating bathroom shower doctor pharmacy hospital pain symptoms treatment back head teeth skin diet weight lose beach mountain island city map train bus airport station museum tours things computer charger cable printer keyboard write read cook clean change close find sell install nearby summer winter dresses boots leather the of and for to in on with without how what why where when who which is are can do does "
     "best buy cheap near me my your you from at by or vs free new used cost price prices review "
     "reviews shoes women men mens womens kids boys girls size black white red blue green small "
     "large big top under home house car cars insurance repair service services deals store jobs "
     "recipe recipes easy make get ideas rent sale near cheapest buying shop online weather "
     "movie movies song lyrics game games book books hotel hotels flights school work how-to "
     "running dress wedding gift gifts kitchen table chair bed water dog cat baby phone case "
     "cover screen laptop best-rated long short hair cut tickets restaurants food delivery open "
     "today hours number account login sign up download app near-me",
     "ing ings ness ly 's ers ght",
     "th wh sh ght ea ay ow oo",
     ""},
    {"de",
     "wasser kaffeemaschine kopfhörer mikrofon gitarre lernen spielen spiele klempner notdienst zahnarzt torte kuchen geburtstag matratze möbel garten stühle rasse hunderassen wetter tickets flüge jobs wohnung kurs hähnchen rind nudeln fisch brot salat suppe soße schokolade käse wein bier milch obst gemüse jacke mantel hemd jeans rock socken tasche uhr ring brille sofa lampe vorhänge teppich spiegel regal tür fenster dach wand farbe boden heizung badezimmer dusche arzt apotheke krankenhaus schmerzen symptome behandlung rücken kopf zähne haut diät abnehmen strand berg insel stadt zug bus flughafen bahnhof museum ausflug rechner ladegerät kabel drucker tastatur schreiben lesen kochen reinigen putzen ändern öffnen finden verkaufen installieren bestellen lieferung sommer winter stiefel leder welche welcher welches kostenlose restaurants reparieren selbst der die das den dem des und oder für mit ohne von vom zu zum zur im auf bei nach wie was "
     "wo wann warum ist sind kaufen günstig billig beste bester bestes neu neue gebraucht herren "
     "damen kinder schuhe größe schwarz weiß rot blau grün klein groß preis preise kosten "
     "erfahrungen aus an am ein eine einen einer mein meine selber machen rezept rezepte nähe "
     "vergleich angebot angebote reparatur versicherung wohnung haus auto stadt mieten kaufen "
     "wetter heute morgen sprüche geschenk geschenke hochzeit kleid hose jacke tisch stuhl bett "
     "küche hund katze baby handy hülle anleitung kostenlos schnell einfach deutsch deutschland "
     "zimmer garten urlaub ferienwohnung arzt zahnarzt öffnungszeiten bahn flug flüge karte",
     "ung ungen heit keit lich lichen isch ische chen ern schaft",
     "sch tz pf ck ei eu äu ß chs",
     "ß ä ö ü"},
    {"fr",
     "eau cafetière casque micro guitare apprendre jouer jeux plombier urgence dentiste gâteau anniversaire matelas meubles jardin chaises races météo billets vols emploi appartement cours poulet boeuf pâtes poisson pain salade soupe sauce chocolat fromage vin bière lait fruits légumes veste manteau chemise jean jupe chaussettes sac montre bague lunettes canapé lampe rideaux tapis miroir étagère porte fenêtre toit mur peinture sol chauffage salle bain douche pharmacie hôpital douleur symptômes traitement dos tête dents peau régime perdre poids plage montagne île ville carte gare aéroport musée visiter ordinateur chargeur câble imprimante clavier écrire lire cuisiner nettoyer changer ouvrir trouver vendre installer été hiver bottes cuir ligne blanches blancs machine laver garde le la les de des du un une et pour avec sans sur dans en au aux pas cher chère prix comment "
     "quoi quel quelle où ou est sont acheter meilleur meilleure femme homme enfant enfants "
     "chaussures noir noire blanc blanche rouge bleu vert petit petite grand grande taille maison "
     "voiture assurance recette recettes location vente occasion neuf près moi livraison gratuit "
     "gratuite magasin avis faire qui que l' d' qu' j' n' c' vêtements robe pantalon table "
     "chaise lit cuisine chien chat bébé téléphone coque météo aujourd'hui demain horaires "
     "ouverture rendez-vous médecin voyage vacances billet train vol jardin cadeau mariage "
     "facile rapide français france paris appartement louer",
     "tion tions eau eaux eux euse euses ette ique iques aire ée ées és ière ier",
     "eau oux aux oi ou qu œ",
     "é è ê à â ç ù û î ï ô œ ë"},
    {"es",
     "agua cafetera auriculares micrófono guitarra aprender tocar jugar juegos fontanero urgente urgencia dentista tarta pastel cumpleaños colchón muebles jardín sillas razas billetes vuelos empleo piso curso pollo ternera pasta pescado pan ensalada sopa salsa chocolate queso vino cerveza leche fruta verduras chaqueta abrigo camisa vaqueros falda calcetines bolso reloj anillo gafas sofá lámpara cortinas alfombra espejo estantería puerta ventana tejado pared pintura suelo calefacción baño ducha farmacia hospital dolor síntomas tratamiento espalda cabeza dientes piel dieta adelgazar perder peso playa montaña isla ciudad mapa tren autobús aeropuerto estación museo visitar ordenador portátil cargador cable impresora teclado escribir leer cocinar limpiar cambiar abrir encontrar vender instalar verano invierno botas cuero opiniones domicilio viajar época lavadora veganos tarifas móviles el la los las de del un una unos unas y para con sin por en que qué como cómo cuál cuánto "
     "donde dónde cuando es son comprar barato barata baratos baratas mejor mejores precio "
     "precios mujer hombre niño niña niños zapatos zapatillas talla negro negra blanco blanca "
     "rojo roja azul verde pequeño grande casa coche carro seguro receta recetas alquiler venta "
     "segunda mano cerca mí mi gratis tienda hacer ropa nuevo nueva ofertas oferta vestido "
     "pantalones mesa silla cama cocina perro gato bebé teléfono funda hoy mañana tiempo clima "
     "horario médico viaje vuelos hotel hoteles regalo boda fácil rápido español españa madrid "
     "piso alquilar trabajo empleo cursos curso lluvia",
     "ción ciones dad idad ado ada ados adas ería ito ita itos itas iento",
     "ll ñ ue",
     "ñ á é í ó ú"},
    {"it",
     "acqua macchina caffè cuffie microfono chitarra imparare suonare giocare giochi idraulico urgente pronto intervento dentista torta compleanno materasso mobili giardino sedie razze biglietti voli lavoro appartamento corso pollo manzo pasta pesce pane insalata zuppa salsa cioccolato formaggio vino birra latte frutta verdura giacca cappotto camicia jeans gonna calzini borsa orologio anello occhiali divano lampada tende tappeto specchio scaffale porta finestra tetto parete pittura pavimento riscaldamento bagno doccia farmacia ospedale dolore sintomi trattamento schiena testa denti pelle dieta dimagrire perdere peso spiaggia montagna isola città mappa treno autobus aeroporto stazione museo visitare computer portatile caricatore cavo stampante tastiera scrivere leggere cucinare pulire cambiare aprire trovare vendere installare estate inverno stivali pelle turno vegani ristoranti economici economiche bianche bianchi sotto quale il lo la i gli le di del della dei delle degli da dal dalla in con per su come cosa dove "
     "quando è sono comprare prezzo prezzi migliore migliori economico economici donna uomo "
     "bambino bambini bambina scarpe taglia nero nera bianco bianca rosso rossa blu verde "
     "piccolo grande casa auto macchina assicurazione ricetta ricette affitto vendita usato "
     "usata vicino a me gratis negozio fare che non un una uno nuovo nuova offerte offerta "
     "vestito pantaloni tavolo sedia letto cucina cane gatto telefono cover oggi domani meteo "
     "orari medico viaggio voli albergo regalo matrimonio facile veloce italiano italia roma "
     "milano appartamento lavoro corso corsi pioggia dell' nell' all' un' sull'",
     "zione zioni tà ggio ggi etto etta etti ette ini ino ina ato ata ati ate ello ella eria",
     "gli zz cch cc gn ghi chi",
     "à è é ì ò ù"},
    {"pt",
     "água cafeteira fone ouvido microfone violão guitarra aprender tocar jogar jogos encanador urgência dentista bolo aniversário colchão móveis jardim cadeiras raças passagens aéreas voos emprego vagas apartamento curso frango carne massa peixe pão salada sopa molho chocolate queijo vinho cerveja leite frutas legumes jaqueta casaco camisa calça saia meias bolsa relógio anel óculos sofá luminária cortinas tapete espelho estante porta janela telhado parede pintura piso aquecimento banheiro chuveiro farmácia hospital dor sintomas tratamento costas cabeça dentes pele dieta emagrecer perder peso praia montanha ilha cidade mapa trem ônibus aeroporto estação museu visitar computador notebook carregador cabo impressora teclado escrever ler cozinhar limpar mudar abrir encontrar vender instalar verão inverno bota couro funcionamento entrega barulho meu minha máquina lavar plantão promoção época viajar o a os as de do da dos das um uma e para com sem por em no na nos nas que como qual onde "
     "quando é são comprar barato barata baratos preço preços melhor melhores mulher homem "
     "criança crianças sapato sapatos tênis tamanho preto preta branco branca vermelho vermelha "
     "azul verde pequeno grande casa carro seguro receita receitas aluguel venda usado usada "
     "perto mim grátis loja fazer roupa roupas novo nova ofertas oferta masculino feminino "
     "infantil vestido calça mesa cadeira cama cozinha cachorro gato bebê celular capinha hoje "
     "amanhã tempo previsão horário médico viagem passagem passagens hotel presente casamento "
     "fácil rápido português brasil lisboa apartamento alugar trabalho emprego curso cursos "
     "chuva",
     "ção ções ões dade nho nha nhos nhas inho inha eiro eira eiros mento ão",
     "nh lh ão ões çã",
     "ã õ ç á é í ó ú â ê ô"},
    {"nl",
     "water koffiezetapparaat koptelefoon microfoon gitaar leren spelen spelletjes loodgieter spoed tandarts taart verjaardag matras meubels tuin stoelen rassen hondenrassen tickets vluchten vacatures appartement cursus kip rundvlees pasta vis brood salade soep saus chocolade kaas wijn bier melk fruit groente jas shirt spijkerbroek rok sokken tas horloge ring bril bank lamp gordijnen tapijt spiegel plank deur raam dak muur verf vloer verwarming badkamer douche apotheek ziekenhuis pijn symptomen behandeling rug hoofd tanden huid dieet afvallen strand berg eiland stad kaart trein bus vliegveld station museum bezoeken computer oplader kabel printer toetsenbord schrijven lezen koken schoonmaken veranderen openen vinden verkopen installeren zomer winter laarzen leer welke waarom mijn geluid onder bezorgen abonnement reistijd de het een en van voor met zonder op in bij naar hoe wat waar wanneer waarom is zijn kopen "
     "goedkoop goedkope beste prijs prijzen dames heren kinderen schoenen maat zwart zwarte wit "
     "witte rood rode blauw blauwe groen klein kleine groot grote huis auto verzekering recept "
     "recepten huren verkoop tweedehands buurt gratis winkel maken nieuw nieuwe aanbieding "
     "aanbiedingen ervaringen jurk broek tafel stoel bed keuken hond kat telefoon hoesje vandaag "
     "morgen weer openingstijden huisarts reis vliegtickets cadeau bruiloft makkelijk snel "
     "nederlands nederland amsterdam appartement werk vacatures cursus regen fiets",
     "heid lijk lijke tje tjes sje",
     "ij oe aa uu ee sch cht",
     ""},
    {"sv",
     "kaffebryggare hörlurar gitarr lära spela spel rörmokare tandläkare tårta födelsedag madrass möbler trädgård stolar väder biljetter flyg jobb lägenhet kurs kyckling fisk bröd sallad soppa choklad ost vin öl mjölk frukt grönsaker jacka skjorta kjol strumpor väska klocka glasögon soffa lampa gardiner matta spegel dörr fönster tak vägg golv badrum dusch apotek sjukhus smärta rygg huvud tänder hud diet vikt strand berg ö stad tåg buss flygplats station museum dator laddare skrivare skriva läsa laga städa öppna hitta sälja sommar vinter stövlar enkla bilar salu begagnade och för med utan på i till av hur vad var när varför är köpa billig billiga bästa pris "
     "priser dam herr barn skor storlek svart svarta vit vita röd röda blå grön liten stor hus "
     "bil försäkring recept hyra säljes begagnad nära mig gratis butik göra ny nya erbjudande "
     "en ett det som klänning byxor bord stol säng kök hund katt telefon skal idag imorgon väder "
     "öppettider läkare resa flyg present bröllop enkel snabb svenska sverige stockholm "
     "lägenhet jobb kurs regn cykel",
     "ning ningar arna orna erna het iga",
     "sj tj",
     "å ä ö"},
    {"da",
     "kaffemaskine høretelefoner guitar lære spille spil blikkenslager tandlæge kage fødselsdag madras møbler have stole vejr billetter fly job lejlighed kursus kylling fisk brød salat suppe chokolade ost vin øl mælk frugt grøntsager jakke skjorte nederdel strømper taske ur briller sofa lampe gardiner tæppe spejl dør vindue tag væg gulv badeværelse bruser apotek sygehus smerter ryg hoved tænder hud diæt vægt strand bjerg ø by tog bus lufthavn station museum computer oplader printer skrive læse lave gøre rengøre åbne finde sælge sommer vinter støvler nemme biler hoteller taber sig hurtigt damer åben og for med uden på i til af hvordan hvad hvor hvornår hvorfor er købe billig billige "
     "bedste pris priser dame herre børn sko størrelse sort sorte hvid hvide rød blå grøn lille "
     "stor hus bil forsikring opskrift opskrifter leje salg brugt brugte nær mig gratis butik "
     "lave ny nye tilbud en et det som kjole bukser bord stol seng køkken hund kat telefon cover "
     "idag i dag i morgen vejret åbningstider læge rejse fly gave bryllup nem hurtig dansk "
     "danmark københavn lejlighed job kursus regn cykel",
     "erne else hed ning",
     "ej",
     "å æ ø"},
    {"no",
     "kaffetrakter hodetelefoner gitar lære spille spill rørlegger tannlege kake bursdag madrass møbler hage stoler været billetter fly jobb leilighet kurs kylling fisk brød salat suppe sjokolade ost vin øl melk frukt grønnsaker jakke skjorte skjørt sokker veske klokke briller sofa lampe gardiner teppe speil dør vindu tak vegg gulv bad dusj apotek sykehus smerter rygg hode tenner hud diett vekt strand fjell øy by tog buss flyplass stasjon museum datamaskin lader skriver skrive lese lage vaske åpne finne selge sommer vinter støvler enkle biler salgs hoteller gå ned åpent og for med uten på i til av hvordan hva hvor når hvorfor er kjøpe billig billige beste "
     "pris priser dame herre barn sko størrelse svart svarte hvit hvite rød blå grønn liten stor "
     "hus bil forsikring oppskrift oppskrifter leie salg brukt nær meg gratis butikk lage ny nye "
     "tilbud en et det som kjole bukse bord stol seng kjøkken hund katt telefon deksel idag i dag "
     "i morgen været åpningstider lege reise fly gave bryllup enkel rask norsk norge oslo "
     "leilighet jobb kurs regn sykkel",
     "ene ing het",
     "kj gj",
     "å æ ø"},
    {"fi",
     "ja tai on ei kanssa ilman miten mikä missä milloin miksi osta ostaa halpa halvat paras "
     "parhaat hinta hinnat naisten miesten lasten kengät koko musta valkoinen punainen sininen "
     "vihreä pieni iso talo auto vakuutus resepti vuokra myydään käytetty lähellä ilmainen "
     "kauppa tehdä uusi tarjous mekko housut pöytä tuoli sänky keittiö koira kissa puhelin kuori "
     "tänään huomenna sää aukioloajat lääkäri matka lennot lahja häät helppo nopea suomi "
     "helsinki asunto työ kurssi sade pyörä",
     "nen inen ssa ssä lla llä sta stä ksi ton tön",
     "ää yy aa uu ii kk tt ht",
     "ä ö"},
    {"tr",
     "ve ile için bir bu ne nasıl nerede neden en fiyat fiyatı fiyatları ucuz satın al almak "
     "kadın erkek çocuk ayakkabı beden siyah beyaz kırmızı mavi yeşil küçük büyük ev araba "
     "sigorta tarifi tarif kiralık satılık ikinci el yakın ücretsiz mağaza yapımı yeni kampanya "
     "nedir elbise pantolon masa sandalye yatak mutfak köpek kedi telefon kılıf bugün yarın hava "
     "durumu saatleri doktor tatil uçak bileti hediye düğün kolay hızlı türkçe türkiye istanbul "
     "daire iş ilanları kursu yağmur bisiklet",
     "lar ler ları leri ları sı lık lik",
     "",
     "ç ğ ı ö ş ü"},
    {"ro",
     "și si de la cu pentru fără fara pe în din cum ce unde când cand este sunt cumpara cumpăra "
     "ieftin ieftine cel mai bun pret preț preturi prețuri femei barbati bărbați copii pantofi "
     "marime mărime negru alb rosu roșu albastru verde mic mare casa casă masina mașină "
     "asigurare reteta rețetă inchiriere închiriere vanzare vânzare aproape gratis magazin face "
     "nou noi oferta ofertă rochie pantaloni masă scaun pat bucătărie câine pisică telefon husa "
     "husă azi astăzi mâine vremea program medic vacanță bilet avion cadou nuntă ușor rapid "
     "română românia bucurești apartament locuri muncă curs ploaie bicicletă",
     "ului ilor ele ția ție ul ii ești",
     "ii ea",
     "ă â î ș ț ş ţ"},
    {"hu",
     "és a az egy hogy nem van mi hol mikor miért hogyan vásárlás olcsó legjobb ár árak női "
     "férfi gyerek cipő méret fekete fehér piros kék zöld kicsi nagy ház autó biztosítás recept "
     "bérlés eladó használt közelben ingyenes bolt készítése új akció ruha nadrág asztal szék "
     "ágy konyha kutya macska telefon tok ma holnap időjárás nyitvatartás orvos utazás repülőjegy "
     "ajándék esküvő könnyű gyors magyar magyarország budapest lakás munka tanfolyam eső "
     "kerékpár",
     "ság ség ban ben ok ek ás és ok",
     "sz gy cs zs ny ly",
     "ő ű á é í ó ö ú ü"},
    {"ca",
     "el la els les de del un una i per amb sense a en com què on quan és són comprar barat "
     "barata millor preu preus dona home nen nens sabates talla negre blanc vermell blau verd "
     "petit gran casa cotxe assegurança recepta lloguer venda segona mà prop gratis botiga fer "
     "nou nova ofertes oferta vestit pantalons taula cadira llit cuina gos gat telèfon avui demà "
     "temps horari metge viatge vols regal casament fàcil ràpid català catalunya barcelona pis "
     "llogar feina curs pluja bicicleta l' d'",
     "ció cions ats",
     "ny ix tx ll",
     "à è é í ï ò ó ú ç"},
    {"id",
     "dan di ke dari untuk dengan tanpa yang cara apa mana kapan mengapa kenapa adalah beli "
     "murah terbaik harga wanita pria anak sepatu ukuran hitam putih merah biru hijau kecil "
     "besar rumah mobil asuransi resep sewa jual bekas terdekat gratis toko membuat baru promo "
     "gaun celana meja kursi kasur dapur anjing kucing hp casing hari ini besok cuaca jam buka "
     "dokter liburan tiket pesawat hadiah pernikahan mudah cepat bahasa indonesia jakarta "
     "apartemen kerja lowongan kursus hujan sepeda",
     "kan nya",
     "ng ny kh",
     ""},
};

} // namespace tarvelo
