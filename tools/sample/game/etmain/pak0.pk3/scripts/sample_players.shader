// Pelorim sample game: the figure in models/players/sample/.
//
// The shaders named after a part's folder and a surface (l_legs, l_hips,
// u_torso, h_helmet) dress the figure when no skin is loaded; the skins
// beside the parts choose between these and the red ones.

models/players/sample/l_legs
{
	{
		map models/players/sample/suit_blue.tga
		rgbGen lightingDiffuse
	}
}

models/players/sample/l_hips
{
	{
		map models/players/sample/armour.jpg
		rgbGen lightingDiffuse
	}
}

models/players/sample/u_torso
{
	{
		map models/players/sample/suit_blue.tga
		rgbGen lightingDiffuse
	}
}

models/players/sample/arms
{
	{
		map models/players/sample/armour.jpg
		rgbGen lightingDiffuse
	}
}

models/players/sample/h_helmet
{
	{
		map models/players/sample/armour.jpg
		rgbGen lightingDiffuse
	}
	{
		map models/mapobjects/sample/common/reflection.tga
		tcGen environment
		blendfunc add
	}
}

models/players/sample/visor
{
	{
		map models/players/sample/visor.tga
		rgbGen identity
	}
	{
		map models/mapobjects/sample/common/reflection.tga
		tcGen environment
		blendfunc add
	}
}

// The red colour scheme.

models/players/sample/red_legs
{
	{
		map models/players/sample/suit_red.tga
		rgbGen lightingDiffuse
	}
}

models/players/sample/red_hips
{
	{
		map models/players/sample/armour_red.jpg
		rgbGen lightingDiffuse
	}
}

models/players/sample/red_torso
{
	{
		map models/players/sample/suit_red.tga
		rgbGen lightingDiffuse
	}
}

models/players/sample/red_arms
{
	{
		map models/players/sample/armour_red.jpg
		rgbGen lightingDiffuse
	}
}

models/players/sample/red_helmet
{
	{
		map models/players/sample/armour_red.jpg
		rgbGen lightingDiffuse
	}
	{
		map models/mapobjects/sample/common/reflection.tga
		tcGen environment
		blendfunc add
	}
}
